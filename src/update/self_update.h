#pragma once

// Deletes the previous launcher left behind as exe_path + ".old" by a
// self-update. Any error, including its absence, is ignored.
void RemoveLauncherBackup();

// On completion code 4: logs, starts exe_path (the new launcher) in base_dir
// and destroys the main window. Whether the start worked is not examined: the
// old instance closes either way.
void Relaunch();
