// Keeps files open the way a running game does, so tests can see what the
// launcher does with files it cannot share.
// Usage: kt_hold_files READY_FILE none|read MILLISECONDS FILE...
//   none: opened without any sharing (nobody else may even read them)
//   read: others may read them but not write, rename or delete them
// Writes READY_FILE once every file is open; exits 3 if one cannot be opened.
#include <windows.h>

#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) return 2;
  const DWORD share = wcscmp(argv[2], L"read") == 0 ? FILE_SHARE_READ : 0;
  std::vector<HANDLE> held;
  int status = 0;
  for (int i = 4; i < argc; ++i) {
    HANDLE h = CreateFileW(argv[i], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      status = 3;
      break;
    }
    held.push_back(h);
  }
  if (status == 0) {
    HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    Sleep(static_cast<DWORD>(_wtoi(argv[3])));
  }
  for (HANDLE h : held) CloseHandle(h);
  return status;
}
