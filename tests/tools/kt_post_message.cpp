// Posts one message to the top-level window of this window class, as another
// program (or the system, for WM_CLOSE) would. The class, not the title: the
// launcher's message boxes carry the window's title too.
// Usage: kt_post_message CLASS MESSAGE WPARAM LPARAM   (numbers in decimal or 0x hex)
// Exit status 0 when posted, 3 when no such window appeared within 120 s (a
// window appears within seconds; the bound only ends a wait for one that never will).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) return 2;
  HWND window = nullptr;
  for (int i = 0; i < 1200 && !window; ++i) {
    window = FindWindowW(argv[1], nullptr);
    if (!window) Sleep(100);
  }
  if (!window) return 3;
  const UINT message = static_cast<UINT>(wcstoul(argv[2], nullptr, 0));
  const WPARAM wparam = static_cast<WPARAM>(wcstoull(argv[3], nullptr, 0));
  const LPARAM lparam = static_cast<LPARAM>(wcstoll(argv[4], nullptr, 0));
  return PostMessageW(window, message, wparam, lparam) ? 0 : 4;
}
