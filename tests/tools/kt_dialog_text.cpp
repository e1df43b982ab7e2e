// Prints the message text of the first dialog with the given caption, waiting
// up to the given time for it. Usage: kt_dialog_text CAPTION MILLISECONDS
// Exit code 0 when found (text on stdout as UTF-8), 1 when not.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const DWORD limit = static_cast<DWORD>(_wtoi(argv[2]));
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    HWND dialog = FindWindowW(L"#32770", argv[1]);
    if (dialog) {
      // A message box's text is its static control with id 0xFFFF.
      wchar_t text[4096] = {};
      GetDlgItemTextW(dialog, 0xFFFF, text, 4096);
      // The box may be found before its text control exists: look again.
      if (!text[0] && GetTickCount64() - start <= limit) {
        Sleep(50);
        continue;
      }
      char utf8[16384] = {};
      WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
      fputs(utf8, stdout);
      return 0;
    }
    if (GetTickCount64() - start > limit) return 1;
    Sleep(50);
  }
}
