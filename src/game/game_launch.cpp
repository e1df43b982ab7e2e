#include "game/game_launch.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "core/build_config.h"
#include "core/languages.h"
#include "core/paths.h"
#include "core/product_names.h"
#include "core/file_content.h"
#include "game/directx_probe.h"
#include "game/game_config.h"
#include "window/ui_state.h"

namespace {

constexpr wchar_t kGameArgument[] = L"--kor-launcher";

}  // namespace

const wchar_t* GameStartFailureText(unsigned long error) {
  switch (error) {
    case ERROR_CANCELLED:  // the player said no at a permission prompt: an answer, not an error
      return nullptr;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return kGameMissingText;
  }
  return kGameNotStartedText;
}

void WriteGameLocale() {
  int language = current_language.load();
  if (language < 0 || language >= kLanguageCount) language = 0;
  ReplaceFileContent(PathJoin(ConfigDir(), L"locale.cfg"), kLanguages[language].code);
}

void LaunchGame() {
  if (!ProbeDirectX9()) {
    const int answer = MessageBoxW(ui.main_window, Localize(kDirectXMissingText), kWindowTitle,
                                   MB_ICONWARNING | MB_YESNO);
    if (answer == IDYES) {
      ShellExecuteW(ui.main_window, L"open", KORVAN_DIRECTX_URL_W, nullptr, nullptr, SW_SHOWNORMAL);
    }
    return;
  }
  CreateFolderTree(ConfigDir());
  WriteGameLocale();
  CompactGameConfig();

  const std::wstring game = PathJoin(launcher_paths.base_dir, kGameExecutable);
  SHELLEXECUTEINFOW start = {};
  start.cbSize = sizeof start;
  // No shell error box of its own: the launcher tells the player itself, once.
  start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  start.hwnd = ui.main_window;
  start.lpVerb = L"open";
  start.lpFile = game.c_str();
  start.lpParameters = kGameArgument;
  start.lpDirectory = launcher_paths.base_dir.c_str();
  start.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&start)) {
    // The launcher's work ends here; it neither waits for nor watches the game.
    if (ui.main_window) DestroyWindow(ui.main_window);
    return;
  }
  const wchar_t* failure = GameStartFailureText(GetLastError());
  if (failure) MessageBoxW(ui.main_window, Localize(failure), kWindowTitle, MB_OK | MB_ICONERROR);
}

void OpenGameFolder() {
  ShellExecuteW(ui.main_window, L"explore", launcher_paths.base_dir.c_str(), nullptr, nullptr,
                SW_SHOWNORMAL);
}
