#pragma once
// "--shot": renders the launcher's own screens to PNG files without a player,
// through the ordinary window, painters and timer.
//
// Single shot (any state name but "frames"): after a little over 1 s with a
// staged worker status (simulated, when a language was forced), or 6 s with
// the real worker (and then at most 25 s), stages the named layer, saves the
// frame to output_path and closes the window.
// Frames run ("frames"): stages a download that advances 5 MiB per tick and
// saves 90 frames as <output_path>_00.png to _89.png, then closes.
#include <windows.h>

#include <string>

// One timer tick of the screenshot mode. Returns whether the window's
// ordinary tick may go on (only while a single shot is not yet due).
bool ScreenshotTick(HWND window);

inline constexpr int kFramesRunImages = 90;

// "<prefix>_NN.png" for frame `index`, or empty when the name would need more
// than 259 characters: such a frame is not written rather than written under
// a shortened name somewhere else.
std::wstring FrameFileName(const std::wstring& prefix, int index);

// The staged values of a simulated single shot for a state name: worker
// phase, progress shown, and whether the worker counts as running (ready at
// 1.0, not running, for names that are no phase). Besides the phase names:
// "failed_path" (a failed file with a long path), "failed_disk" (no room
// on the disk for the update), "first_offline" (a first install with the
// server unreachable, at 0 %), "first_badsig" (a first install refused for
// its signature), "first_failed" and "first_failed_short" (a first install
// that failed half way, on a file with a long and with a short path).
struct StagedPhase {
  int phase;
  float shown_progress;
  bool running;  // the phases in which a real worker is always running
  bool game_missing = false;  // a first install: no game in the folder yet
  bool long_path = false;     // the failed file lies deep in folders
  bool disk_full = false;     // the failure is a full disk
};
StagedPhase StagedPhaseFor(const std::wstring& state_name);
