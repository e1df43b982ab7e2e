#include "core/startup.h"

#include <sodium.h>

#include "core/build_config.h"
#include "core/command_line.h"
#include "core/launcher_version.h"
#include "core/file_content.h"
#include "core/languages.h"
#include "core/paths.h"
#include "core/product_names.h"
#include "core/run_log.h"
#include "core/run_log_trim.h"
#include "core/single_instance.h"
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
  // Which build, which server and which day: the log's lines carry the time only.
  SYSTEMTIME today;
  GetLocalTime(&today);
  RunLog("start %s (v2) version %s patch %s date %04u-%02u-%02u args: %s",
         LogText(FileNamePart(launcher_paths.exe_path)).c_str(), LauncherFileVersion().c_str(), KORVAN_PATCH_BASE_URL,
         static_cast<unsigned>(today.wYear), static_cast<unsigned>(today.wMonth), static_cast<unsigned>(today.wDay),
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
