#pragma once
// One launcher at a time: the named mutex, and the mark a launcher sets as
// it starts to close, which tells a second start to wait for it to end
// rather than hand over to a window that is about to go.
#include <windows.h>

enum class InstanceOutcome {
  kOurs,          // go on with the interface
  kShownOther,    // the other launcher's window was brought forward: end quietly
  kOtherRunning,  // another launcher holds on without a window: tell the player
};

// How long a second start waits for a launcher that is closing. Closing
// takes the close grace of a cancelled download (half a second) and the
// teardown of the window and of the process, about 2 s under Wine without
// a window manager; the bound only ends a wait for one that hangs.
inline constexpr DWORD kClosingWaitMs = 15000;

// Takes the single-instance mutex into *mutex (the handle to keep or close).
// A second start finds the running launcher's window and ends, unless that
// launcher has marked itself closing: then it waits for it to end and goes
// on. A hand-over from a launcher that replaced itself (or a holder
// without a window, which may be starting or closing) waits for the mutex
// to come free.
InstanceOutcome TakeSingleInstance(bool hand_over, HANDLE* mutex);

// Marks this launcher as closing, before its window goes: from then on a
// second start waits for it instead of bringing its window forward. The
// mark lasts until the process ends. Interface thread; called again, it
// does nothing.
void MarkLauncherClosing();
