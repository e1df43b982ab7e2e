// Holds a named mutex the way a running launcher does, so tests can start a
// second launcher against it. Usage: kt_hold_mutex NAME READY_FILE MILLISECONDS [--closing]
// With --closing it holds it as a launcher does that has begun to close: its
// closing mark set first, as the launcher sets it before its window goes.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  HANDLE mutex = CreateMutexW(nullptr, TRUE, argv[1]);
  if (!mutex) return 3;
  // The launcher's name for the mark (src/core/single_instance.cpp); it goes with this process.
  HANDLE closing = nullptr;
  if (argc > 4 && wcscmp(argv[4], L"--closing") == 0) closing = CreateEventW(nullptr, TRUE, TRUE, L"Korvan_Launcher_Closing");
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  Sleep(static_cast<DWORD>(_wtoi(argv[3])));
  // Ending without ReleaseMutex abandons it, exactly as a closing launcher does.
  CloseHandle(mutex);
  if (closing) CloseHandle(closing);
  return 0;
}
