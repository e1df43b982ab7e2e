// Runs the launcher's real window procedure and frame composition in a window
// of its own, with hit regions of the test's choosing added to every frame,
// and writes the interface state to a file whenever it changes, so that tests
// can drive the window with real X input and see what it did.
//
// Usage: kt_window_host GAME_DIR STATE_FILE [options]
//   --region ID,X,Y,W,H   a hit region registered after each frame (repeatable)
//   --dropdown ID --detail N --card N --options --lang   initial layers and card
//   --phase N             the worker phase shown (no worker runs)
//   --news                the embedded pictures and the news of GAME_DIR, as at start-up
// State file: one line "key=value ..." (see WriteState); music is the
// panel's working music volume in percent.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "content/news.h"
#include "core/com_apartment.h"
#include "core/command_line.h"
#include "core/paths.h"
#include "render/fonts.h"
#include "render/gdiplus_api.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/news_pictures.h"
#include "update/worker_status.h"
#include "window/options_panel.h"
#include "window/ui_state.h"
#include "window/window_proc.h"

namespace {

std::vector<HitRegion> extra_regions;
std::wstring state_file;
std::string last_state;
int paints = 0;

void WriteState(HWND window) {
  RECT rect = {};
  if (window) GetWindowRect(window, &rect);
  char line[512];
  snprintf(line, sizeof(line),
           "hover=%d pressed=%d drag=%d dropdown=%d detail=%d lang=%d options=%d card=%d slide=%d "
           "x=%ld y=%ld w=%ld h=%ld paints=%d music=%ld save_failed=%d\n",
           ui.hover_id, ui.pressed_id, ui.drag_id, ui.open_dropdown, ui.detail_card,
           ui.language_menu_open ? 1 : 0, ui.options_open ? 1 : 0, ui.current_card, ui.slide_direction,
           rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, paints,
           std::lround(edit_options.music_volume * 100), options_save_failed ? 1 : 0);
  if (line == last_state) return;
  last_state = line;
  const std::wstring temp = state_file + L".tmp";
  FILE* file = _wfopen(temp.c_str(), L"wb");
  if (!file) return;
  fputs(line, file);
  fclose(file);
  MoveFileExW(temp.c_str(), state_file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = WindowProc(window, message, wparam, lparam);
  if (message == WM_PAINT) {
    ++paints;
    for (const HitRegion& r : extra_regions) AddHitRegion(r.x, r.y, r.width, r.height, r.id);
  }
  WriteState(message == WM_DESTROY ? nullptr : window);
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const ComApartment com;  // as the launcher's interface thread has
  launcher_paths.base_dir = argv[1];
  launcher_paths.exe_path = PathJoin(argv[1], L"kt_window_host.exe");
  CreateFolderTree(ConfigDir());
  state_file = argv[2];
  bool load_news = false;
  for (int i = 3; i < argc; ++i) {
    const std::wstring option = argv[i];
    const wchar_t* value = i + 1 < argc ? argv[i + 1] : L"";
    if (option == L"--region") {
      HitRegion r;
      if (swscanf(value, L"%d,%f,%f,%f,%f", &r.id, &r.x, &r.y, &r.width, &r.height) == 5) extra_regions.push_back(r);
      ++i;
    } else if (option == L"--dropdown") {
      ui.open_dropdown = _wtoi(value), ++i;
    } else if (option == L"--detail") {
      ui.detail_card = _wtoi(value), ++i;
    } else if (option == L"--card") {
      ui.current_card = _wtoi(value), ++i;
    } else if (option == L"--phase") {
      worker_status.phase.store(_wtoi(value)), ++i;
    } else if (option == L"--options") {
      ui.options_open = true;
    } else if (option == L"--lang") {
      ui.language_menu_open = true;
    } else if (option == L"--news") {
      load_news = true;
    }
  }
  // Staged, as in a simulated screenshot run: the window starts no update.
  screenshot_request.simulate = true;

  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  CreateFontFamilies();
  if (load_news) {
    LoadEmbeddedImages();
    LoadNews();
    LoadNewsPictures();
  }
  ui.start_time = ui.last_card_change = ui.speed_sample_time = NowSeconds();

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = HostProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"KorvanWindowHost";
  if (!RegisterClassExW(&window_class)) return 3;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - 1000) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - 560) / 2;
  HWND window = CreateWindowExW(WS_EX_APPWINDOW, L"KorvanWindowHost", L"Korvan window host",
                                WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 1000, 560, nullptr, nullptr,
                                instance, nullptr);
  if (!window) return 4;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The news reloaded on a completion message may have pictures of its own:
  // they go before GDI+ does.
  ReleaseNews();
  ReleaseNewsPictures();
  ReleaseEmbeddedImages();
  ReleaseFonts();
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
