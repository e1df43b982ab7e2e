// Says which window is in front: prints "title=<title> class=<class>" of the
// system's foreground window, or "title= class=" when there is none.
// With --order it prints instead the titles of the visible top-level windows
// that have one, one per line, in the system's z-order, the front-most first.
// Usage: kt_foreground [--order]
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  wchar_t title[256] = {};
  if (argc > 1 && std::wcscmp(argv[1], L"--order") == 0) {
    // Bounded: a window list that changes while it is walked could loop.
    int left = 4096;
    for (HWND window = GetTopWindow(nullptr); window && left > 0; window = GetWindow(window, GW_HWNDNEXT), --left) {
      if (!IsWindowVisible(window) || GetWindowTextW(window, title, 256) == 0) continue;
      std::printf("%ls\n", title);
    }
    return 0;
  }
  wchar_t window_class[256] = {};
  const HWND front = GetForegroundWindow();
  if (front) {
    GetWindowTextW(front, title, 256);
    GetClassNameW(front, window_class, 256);
  }
  std::printf("title=%ls class=%ls\n", title, window_class);
  return 0;
}
