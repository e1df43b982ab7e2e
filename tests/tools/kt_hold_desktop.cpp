// Keeps the Wine prefix's desktop open for as long as the prefix's server
// runs (scripts/wine_env.sh starts it; korvan_wine_stop ends it with the
// server). Usage: kt_hold_desktop READY_FILE
//
// Wine's desktop process (explorer.exe /desktop) is started by the first
// process that needs the desktop window, inherits that process's standard
// error, and ends about a second after the desktop's last other process. A
// drawing test that starts it hands it the pipe ctest reads the test's output
// from, and while test after test keeps the desktop busy ctest waits on that
// pipe long after the test has passed, until its time-out. Started from here,
// with no output, the desktop process holds nothing of a test's and never
// has to be started again.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  // Asking for the desktop window starts the desktop process and waits until it is up.
  if (!GetDesktopWindow()) return 3;
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 4;
  CloseHandle(ready);
  Sleep(INFINITE);
  return 0;
}
