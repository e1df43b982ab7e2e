#include "core/single_instance.h"

#include "core/product_names.h"
#include "core/run_log.h"
#include "core/startup.h"

namespace {

// Exists while a launcher that holds the mutex is closing: the event's last
// handle is the closing process's own, so the mark goes with the process.
constexpr wchar_t kClosingMark[] = L"Korvan_Launcher_Closing";
HANDLE closing_mark = nullptr;

bool OtherLauncherClosing() {
  const HANDLE mark = OpenEventW(SYNCHRONIZE, FALSE, kClosingMark);
  if (!mark) return false;
  CloseHandle(mark);
  return true;
}

// The running launcher's window, brought in front of the others. False when
// it has none (it is still starting, or already closing).
bool ShowOtherLauncher() {
  const HWND other = FindWindowW(kWindowClassName, kWindowTitle);
  if (!other) return false;
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  // Allowed: the player has just started this process, so it may hand the
  // foreground on. Activation raises it on Windows; the explicit raise keeps
  // it on top where activation alone does not restack (Wine without a
  // window manager).
  SetForegroundWindow(other);
  BringWindowToTop(other);
  RunLog("launcher already open: its window brought to the front");
  return true;
}

// Waits for the holder of the mutex; an abandoned mutex means it ended (the
// way every launcher ends, since none releases it), so it counts as ours.
bool WaitForHolder(HANDLE mutex, DWORD milliseconds) {
  DWORD result = WAIT_FAILED;
  if (mutex) result = WaitForSingleObject(mutex, milliseconds);
  RunLog("mutex wait result %lu", static_cast<unsigned long>(result));
  return mutex && (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED);
}

}  // namespace

InstanceOutcome TakeSingleInstance(bool hand_over, HANDLE* mutex) {
  *mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceMutex);
  if (GetLastError() != ERROR_ALREADY_EXISTS) return InstanceOutcome::kOurs;
  if (!hand_over) {
    // The window of a launcher that is closing may still be found for a
    // moment (under Wine for seconds): brought forward, it would go and
    // leave the player with none.
    if (!OtherLauncherClosing() && ShowOtherLauncher()) {
      // Closing may have begun while its window was brought forward.
      if (!OtherLauncherClosing()) return InstanceOutcome::kShownOther;
    }
    if (OtherLauncherClosing()) {
      RunLog("launcher closing: waiting for it to end");
      if (WaitForHolder(*mutex, kClosingWaitMs)) return InstanceOutcome::kOurs;
    }
  }
  RunLog("mutex held by another launcher: waiting");
  if (WaitForHolder(*mutex, 6000)) return InstanceOutcome::kOurs;
  return ShowOtherLauncher() ? InstanceOutcome::kShownOther : InstanceOutcome::kOtherRunning;
}

void MarkLauncherClosing() {
  if (closing_mark) return;
  closing_mark = CreateEventW(nullptr, TRUE, TRUE, kClosingMark);
}
