#pragma once
#include <string>

// The launcher replaces its own executable like any other game file: the
// running image is renamed to exe_path + ".old" (Windows allows that while it
// runs), the new file takes its name, and the window starts it and closes.

// The name the running launcher is moved to: exe_path with ".old" appended.
std::wstring LauncherBackupPath();

// Deletes the previous launcher left behind as exe_path + ".old" by a
// self-update. Any error, including its absence, is ignored.
void RemoveLauncherBackup();

// Whether exe_path + ".old" exists: a launcher that replaced itself has
// just started this one, unless an earlier start could not delete it.
bool LauncherBackupPresent();

// Deletes any leftover backup, then renames the running executable to the
// backup name (no write-through). Returns whether the rename succeeded; on
// failure the launcher file is unchanged.
bool MoveLauncherAside();

// Undoes MoveLauncherAside when the new executable could not be put in place,
// so the launcher still exists under its own name. Returns whether it did.
bool RestoreLauncherBackup();

// After a self-update: logs, then starts exe_path (the new launcher) in
// base_dir with kHandOverArgument. Whether the start worked is not examined.
void StartNewLauncher();
