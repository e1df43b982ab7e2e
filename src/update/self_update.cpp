#include "update/self_update.h"

#include <windows.h>
#include <shellapi.h>

#include "core/command_line.h"
#include "core/paths.h"
#include "core/run_log.h"

std::wstring LauncherBackupPath() { return launcher_paths.exe_path + L".old"; }

namespace {
std::wstring LauncherFile() { return ExtendedPath(launcher_paths.exe_path); }
std::wstring BackupFile() { return ExtendedPath(LauncherBackupPath()); }
}  // namespace

void RemoveLauncherBackup() { DeleteFileW(BackupFile().c_str()); }

bool LauncherBackupPresent() { return GetFileAttributesW(BackupFile().c_str()) != INVALID_FILE_ATTRIBUTES; }

bool MoveLauncherAside() {
  const std::wstring backup = BackupFile();
  // Normally already gone: start-up removes it unless the old image was still mapped.
  DeleteFileW(backup.c_str());
  return MoveFileExW(LauncherFile().c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING) !=
         FALSE;
}

bool RestoreLauncherBackup() {
  // No replace flag: if something did take the launcher's name meanwhile, keep it.
  return MoveFileExW(BackupFile().c_str(), LauncherFile().c_str(), 0) != FALSE;
}

void StartNewLauncher() {
  RunLog("self-updated: relaunching");
  ShellExecuteW(nullptr, L"open", launcher_paths.exe_path.c_str(), kHandOverArgument,
                launcher_paths.base_dir.c_str(), SW_SHOWNORMAL);
}
