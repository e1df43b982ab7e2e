// The yardstick of the start-up benchmark: the least a Win32 program does
// to show a painted window of the launcher's size and kind (a borderless
// pop-up centred on the screen, painted by the program through a back
// buffer copied in one block), and nothing else. Its time to the first
// frame is what the system itself costs; the launcher's is held against it.
#include <windows.h>

#include <cwchar>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 560;

void Paint(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  const HDC buffer = CreateCompatibleDC(dc);
  const HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
  const HGDIOBJ previous = SelectObject(buffer, bitmap);
  const HBRUSH fill = CreateSolidBrush(RGB(24, 12, 10));
  const RECT all = {0, 0, kWidth, kHeight};
  FillRect(buffer, &all, fill);
  DeleteObject(fill);
  BitBlt(dc, 0, 0, kWidth, kHeight, buffer, 0, 0, SRCCOPY);
  SelectObject(buffer, previous);
  DeleteObject(bitmap);
  DeleteDC(buffer);
  EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show_command) {
  // "--hidden": the window is made but never shown. The benchmark keeps one
  // such program running so that every start it times finds Wine's desktop
  // already there, as a program on Windows always does.
  const bool hidden = command_line && wcscmp(command_line, L"--hidden") == 0;
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"BareWindow";
  if (!RegisterClassExW(&window_class)) return 1;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  const HWND window = CreateWindowExW(WS_EX_APPWINDOW, L"BareWindow", L"Bare window", WS_POPUP | WS_SYSMENU,
                                      x, y, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  if (!hidden) {
    ShowWindow(window, show_command);
    UpdateWindow(window);
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
