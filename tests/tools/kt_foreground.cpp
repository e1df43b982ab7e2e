// Says which window is in front: prints "title=<title> class=<class>" of the
// system's foreground window, or "title= class=" when there is none.
// Usage: kt_foreground
#include <windows.h>

#include <cstdio>

int wmain() {
  wchar_t title[256] = {};
  wchar_t window_class[256] = {};
  const HWND front = GetForegroundWindow();
  if (front) {
    GetWindowTextW(front, title, 256);
    GetClassNameW(front, window_class, 256);
  }
  std::printf("title=%ls class=%ls\n", title, window_class);
  return 0;
}
