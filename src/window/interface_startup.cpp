// The interface half of the launcher's life: graphics, pictures and content,
// the window, the message loop, and the shutdown in reverse.
#include "window/interface_startup.h"

#include <windows.h>

#include <dwmapi.h>

#include "content/links.h"
#include "content/news.h"
#include "core/com_apartment.h"
#include "core/product_names.h"
#include "core/run_log.h"
#include "core/startup.h"
#include "game/game_config.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/gdiplus_api.h"
#include "render/images.h"
#include "render/news_pictures.h"
#include "update/worker.h"
#include "window/frame_state.h"
#include "window/startup_loads.h"
#include "window/ui_state.h"
#include "window/window_proc.h"

namespace {

constexpr int kApplicationIconId = 101;
constexpr DWORD kCornerPreferenceAttribute = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr DWORD kRoundCorners = 2;                // DWMWCP_ROUND
// How long a run cancelled by the close may take to clean up. Well under a
// second: the window is already gone, and a run that is still blocked after
// this leaves its partial file to the next start's check.
constexpr std::chrono::milliseconds kCloseGrace{500};

bool RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_DROPSHADOW;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kApplicationIconId));
  window_class.hIconSm = window_class.hIcon;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWindowClassName;
  return RegisterClassExW(&window_class) != 0;
}

HWND CreateMainWindow(HINSTANCE instance) {
  const int x = (GetSystemMetrics(SM_CXSCREEN) - kFrameWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kFrameHeight) / 2;
  return CreateWindowExW(WS_EX_APPWINDOW, kWindowClassName, kWindowTitle,
                         WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, x, y, kFrameWidth, kFrameHeight,
                         nullptr, nullptr, instance, nullptr);
}

void RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int RunInterface(HINSTANCE instance, int show_command, HANDLE instance_mutex) {
  // Before anything that may reach the shell: links, the game start, the
  // game folder and the relaunch after a self-update all go through it.
  const ComApartment com;
  ULONG_PTR gdiplus_token = 0;
  Gdiplus::GdiplusStartupInput gdiplus_input;
  Gdiplus::GdiplusStartup(&gdiplus_token, &gdiplus_input, nullptr);
  // The news needs the language. Its picture files are read with it, before
  // the worker starts and may replace the files of the folder launcher.
  LoadNews();
  LoadNewsPictures();
  LoadLinks();
  LoadGameOptions();
  // The fonts and pictures of the first frame are made beside the window.
  StartupLoads loads;
  StartStartupLoads(&loads, FrameRecordAt(NowSeconds()).picture.carousel);
  ui.start_time = NowSeconds();
  ui.last_card_change = NowSeconds();
  ui.speed_sample_time = NowSeconds();

  int exit_code = 0;
  HWND window = nullptr;
  if (!RegisterWindowClass(instance)) {
    RunLog("window class could not be registered (error %lu)", GetLastError());
    exit_code = 1;
  } else if (!(window = CreateMainWindow(instance))) {
    RunLog("window could not be created (error %lu)", GetLastError());
    exit_code = 1;
  }
  FinishStartupLoads(&loads, window);
  if (window) {
    const DWORD corners = kRoundCorners;
    DwmSetWindowAttribute(window, kCornerPreferenceAttribute, &corners, sizeof(corners));
    // Shown with its first frame ready: never empty, never half drawn.
    ComposeFirstFrame(window);
    ShowWindow(window, show_command);
    UpdateWindow(window);
    RunMessageLoop();
    WaitForWorkerToStop(kCloseGrace);
  }

  // Everything GDI+ made goes before GDI+ itself, or the holders' destructors
  // would free it after the shutdown, at process exit.
  ReleaseBackBuffer();
  ReleaseNews();
  ReleaseNewsPictures();
  ReleaseEmbeddedImages();
  ReleaseFonts();
  Gdiplus::GdiplusShutdown(gdiplus_token);
  if (instance_mutex) CloseHandle(instance_mutex);
  return exit_code;
}
