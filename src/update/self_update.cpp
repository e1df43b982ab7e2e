#include "update/self_update.h"

#include <windows.h>

#include "core/paths.h"

void RemoveLauncherBackup() { DeleteFileW((launcher_paths.exe_path + L".old").c_str()); }
