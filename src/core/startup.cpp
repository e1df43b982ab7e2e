#include "core/startup.h"

#include <sodium.h>

#include "core/command_line.h"
#include "core/file_content.h"
#include "core/languages.h"
#include "core/paths.h"
#include "core/product_names.h"
#include "core/run_log.h"
#include "core/run_log_trim.h"
#include "game/game_config.h"
#include "update/hash_cache_file.h"
#include "update/release_trust_file.h"
#include "update/self_update.h"
#include "update/worker.h"
#include "window/interface_startup.h"

void TrimRunLog() {
  const std::wstring log = PathJoin(ConfigDir(), L"launcher_log.txt");
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (GetFileAttributesExW(log.c_str(), GetFileExInfoStandard, &info)) {
    const long long size = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size <= kRunLogLimit) return;
  }
  // The last runs are what support asks for: they stay whole, and half the
  // limit is left free so the next trim is many runs away. A log that cannot
  // be read or rewritten goes whole, as before.
  std::string content;
  if (ReadFileContent(log, kRunLogReadLimit, &content) == FileReadResult::kRead &&
      ReplaceFileContent(log, KeepLastRuns(content, kRunLogLimit / 2)))
    return;
  DeleteFileW(log.c_str());
}

void RemoveSaveLeftovers() {
  // Only the launcher's own names: the game may keep temporary files of its
  // own in config.
  const std::wstring replaced[] = {HashCacheFilePath(), LanguageFilePath(), GameConfigPath(),
                                   PathJoin(ConfigDir(), L"locale.cfg"),
                                   PathJoin(ConfigDir(), L"launcher_log.txt"), KeptManifestPath(),
                                   KeptSignaturePath(), ReleaseTrustFilePath()};
  for (const std::wstring& path : replaced) DeleteFileW(ExtendedPath(ReplacementTempPath(path)).c_str());
}

namespace {

// Picks the screenshot's forced language, if its code names one of ours.
void ApplyScreenshotLanguage() {
  const int index = LanguageIndexOfCode(screenshot_request.language_code);
  if (index < 0) return;
  current_language.store(index);
  screenshot_request.simulate = !screenshot_request.output_path.empty();
}

// The running launcher's window, brought in front of the others. False when
// it has none (it is still starting, or already closing).
bool ShowOtherLauncher() {
  const HWND other = FindWindowW(kWindowClassName, kWindowTitle);
  if (!other) return false;
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  // Allowed: the player has just started this process, so it may hand the
  // foreground on. Activation raises it on Windows; the explicit raise keeps
  // it on top where activation alone does not restack (Wine without a
  // window manager).
  SetForegroundWindow(other);
  BringWindowToTop(other);
  RunLog("launcher already open: its window brought to the front");
  return true;
}

enum class InstanceOutcome {
  kOurs,          // go on with the interface
  kShownOther,    // the other launcher's window was brought forward: end quietly
  kOtherRunning,  // another launcher holds on without a window: tell the player
};

// Takes the single-instance mutex. A second start finds the running
// launcher's window and ends; only a hand-over from a launcher that
// replaced itself (or a holder without a window, which may be closing)
// waits for the mutex to come free. *mutex is the handle to keep or close.
InstanceOutcome TakeSingleInstance(bool hand_over, HANDLE* mutex) {
  *mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceMutex);
  if (GetLastError() != ERROR_ALREADY_EXISTS) return InstanceOutcome::kOurs;
  if (!hand_over && ShowOtherLauncher()) return InstanceOutcome::kShownOther;
  RunLog("mutex held by another launcher: waiting");
  DWORD result = WAIT_FAILED;
  if (*mutex) result = WaitForSingleObject(*mutex, 6000);
  RunLog("mutex wait result %lu", static_cast<unsigned long>(result));
  // An abandoned mutex means the previous launcher ended (the way a
  // self-update hands over), so it counts as ours.
  if (*mutex && (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)) return InstanceOutcome::kOurs;
  return ShowOtherLauncher() ? InstanceOutcome::kShownOther : InstanceOutcome::kOtherRunning;
}

}  // namespace

int RunLauncher(HINSTANCE instance, int show_command) {
  if (sodium_init() < 0) return 1;
  InitLauncherPaths();
  // Launchers that replaced themselves before the hand-over argument existed
  // start the new one without it; their moved-aside file says the same.
  const bool backup_left = LauncherBackupPresent();
  RemoveLauncherBackup();
  const std::vector<std::wstring> args = ProcessArguments();
  const bool hand_over = backup_left || HasArgument(args, kHandOverArgument);
  ParseShotArguments(args, screenshot_request);
  CreateFolderTree(ConfigDir());
  TrimRunLog();
  RunLog("start %s (v2) args: %s", LogText(FileNamePart(launcher_paths.exe_path)).c_str(),
         LogText(GetCommandLineW()).c_str());
  LoadLanguage();
  ApplyScreenshotLanguage();

  HANDLE mutex = nullptr;
  const InstanceOutcome outcome = TakeSingleInstance(hand_over, &mutex);
  if (outcome != InstanceOutcome::kOurs) {
    if (outcome == InstanceOutcome::kOtherRunning)
      MessageBoxW(nullptr, Localize(L"O launcher já está aberto."), kWindowTitle, MB_OK | MB_ICONINFORMATION);
    if (mutex) CloseHandle(mutex);
    return 0;
  }
  RemoveSaveLeftovers();
  return RunInterface(instance, show_command, mutex);
}
