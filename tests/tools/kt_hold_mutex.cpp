// Holds a named mutex the way a running launcher does, so tests can start a
// second launcher against it. Usage: kt_hold_mutex NAME READY_FILE MILLISECONDS
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  HANDLE mutex = CreateMutexW(nullptr, TRUE, argv[1]);
  if (!mutex) return 3;
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  Sleep(static_cast<DWORD>(_wtoi(argv[3])));
  // Ending without ReleaseMutex abandons it, exactly as a closing launcher does.
  CloseHandle(mutex);
  return 0;
}
