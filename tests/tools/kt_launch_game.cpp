// Runs the launcher's game start on its own:
//   kt_launch_game.exe GAME_FOLDER LANGUAGE_CODE
// The game folder stands in for the launcher's own folder, the language for
// the player's choice. A hidden window plays the main window (owner of the
// message boxes, destroyed when the game starts).
// Exit code: 0 the window was destroyed, 1 it is still there, 2 bad arguments.
#include <windows.h>

#include "core/com_apartment.h"
#include "core/languages.h"
#include "core/paths.h"
#include "window/click_actions.h"
#include "window/ui_state.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const ComApartment com;  // as the launcher's interface thread has
  const int language = LanguageIndexOfCode(argv[2]);
  if (language < 0) return 2;
  launcher_paths.base_dir = argv[1];
  launcher_paths.exe_path = PathJoin(launcher_paths.base_dir, L"KorvanLauncher.exe");
  current_language.store(language);

  ui.main_window = CreateWindowExW(0, L"STATIC", L"kt_launch_game", WS_OVERLAPPED, 0, 0, 100, 100,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!ui.main_window) return 2;
  PlayGame();
  const bool still_open = IsWindow(ui.main_window);
  if (still_open) DestroyWindow(ui.main_window);
  return still_open ? 1 : 0;
}
