#pragma once

// Deletes the previous launcher left behind as exe_path + ".old" by a
// self-update. Any error, including its absence, is ignored.
void RemoveLauncherBackup();
