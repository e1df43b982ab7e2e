/*
 * Looks on disk for the game executable, afresh on each call.
 */
#include "update/install_state.h"

#include <windows.h>

#include "core/paths.h"
#include "core/product_names.h"

bool GameExecutablePresent() {
  const std::wstring game = ExtendedPath(PathJoin(launcher_paths.base_dir, kGameExecutable));
  const DWORD attributes = GetFileAttributesW(game.c_str());
  // A folder of that name does not count.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
