#include "core/startup.h"

#include <sodium.h>

#include "core/command_line.h"
#include "core/file_content.h"
#include "core/languages.h"
#include "core/paths.h"
#include "core/product_names.h"
#include "core/run_log.h"
#include "game/game_config.h"
#include "update/hash_cache_file.h"
#include "update/self_update.h"
#include "update/worker.h"

void TrimRunLog() {
  const std::wstring log = PathJoin(ConfigDir(), L"launcher_log.txt");
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (GetFileAttributesExW(log.c_str(), GetFileExInfoStandard, &info)) {
    const long long size = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size <= kRunLogLimit) return;
  }
  DeleteFileW(log.c_str());
}

void RemoveSaveLeftovers() {
  // Only the launcher's own names: the game may keep temporary files of its
  // own in config.
  const std::wstring replaced[] = {HashCacheFilePath(), LanguageFilePath(), GameConfigPath(),
                                   PathJoin(ConfigDir(), L"locale.cfg"), KeptManifestPath(),
                                   KeptSignaturePath()};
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

// Returns the mutex handle to keep, or nullptr with *other_running set when
// another launcher holds it past the wait.
HANDLE TakeSingleInstance(bool* other_running) {
  *other_running = false;
  HANDLE mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceMutex);
  if (GetLastError() != ERROR_ALREADY_EXISTS) return mutex;
  RunLog("mutex held by another launcher: waiting");
  DWORD result = WAIT_FAILED;
  if (mutex) result = WaitForSingleObject(mutex, 6000);
  RunLog("mutex wait result %lu", static_cast<unsigned long>(result));
  // An abandoned mutex means the previous launcher ended (the way a
  // self-update hands over), so it counts as ours.
  if (mutex && (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)) return mutex;
  *other_running = true;
  return mutex;
}

}  // namespace

int RunLauncher(HINSTANCE instance, int show_command) {
  if (sodium_init() < 0) return 1;
  InitLauncherPaths();
  RemoveLauncherBackup();
  ParseShotArguments(ProcessArguments(), screenshot_request);
  CreateFolderTree(ConfigDir());
  TrimRunLog();
  RunLog("start %s (v2) args: %s", LogText(FileNamePart(launcher_paths.exe_path)).c_str(),
         LogText(GetCommandLineW()).c_str());
  LoadLanguage();
  ApplyScreenshotLanguage();

  bool other_running = false;
  HANDLE mutex = TakeSingleInstance(&other_running);
  if (other_running) {
    MessageBoxW(nullptr, Localize(L"O launcher já está aberto."), kWindowTitle, MB_OK | MB_ICONINFORMATION);
    if (mutex) CloseHandle(mutex);
    return 0;
  }
  RemoveSaveLeftovers();
  return RunInterface(instance, show_command, mutex);
}
