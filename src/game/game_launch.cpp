#include "game/game_launch.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "core/build_config.h"
#include "core/languages.h"
#include "core/paths.h"
#include "core/product_names.h"
#include "core/run_log.h"
#include "core/file_content.h"
#include "game/directx_probe.h"
#include "game/game_config.h"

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

bool LaunchGame(HWND owner) {
  const std::wstring game = PathJoin(launcher_paths.base_dir, kGameExecutable);
  RunLog("play: %s %s", LogText(game).c_str(), LogText(kGameArgument).c_str());
  if (!ProbeDirectX9()) {
    const int answer =
        MessageBoxW(owner, Localize(kDirectXMissingText), kWindowTitle, MB_ICONWARNING | MB_YESNO);
    RunLog("game not started: d3dx9_43.dll cannot be loaded; the DirectX page %s", answer == IDYES ? "opened" : "declined");
    if (answer == IDYES) {
      ShellExecuteW(owner, L"open", KORVAN_DIRECTX_URL_W, nullptr, nullptr, SW_SHOWNORMAL);
    }
    return false;
  }
  CreateFolderTree(ConfigDir());
  WriteGameLocale();
  CompactGameConfig();

  SHELLEXECUTEINFOW start = {};
  start.cbSize = sizeof start;
  // No shell error box of its own: the launcher tells the player itself,
  // once. The process handle only names the game in the log.
  start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
  start.hwnd = owner;
  start.lpVerb = L"open";
  start.lpFile = game.c_str();
  start.lpParameters = kGameArgument;
  start.lpDirectory = launcher_paths.base_dir.c_str();
  start.nShow = SW_SHOWNORMAL;
  // The launcher neither waits for nor watches the game once it runs.
  if (ShellExecuteExW(&start)) {
    if (start.hProcess) {
      RunLog("game started: process id %lu", static_cast<unsigned long>(GetProcessId(start.hProcess)));
      CloseHandle(start.hProcess);
    } else {
      RunLog("game started (the shell named no process)");
    }
    return true;
  }
  const DWORD error = GetLastError();
  RunLog("game start failed: %s", SystemErrorText(error).c_str());
  const wchar_t* failure = GameStartFailureText(error);
  if (failure) MessageBoxW(owner, Localize(failure), kWindowTitle, MB_OK | MB_ICONERROR);
  return false;
}

void OpenGameFolder(HWND owner) {
  ShellExecuteW(owner, L"explore", launcher_paths.base_dir.c_str(), nullptr, nullptr,
                SW_SHOWNORMAL);
}
