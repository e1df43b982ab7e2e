/*
 * Joins the widened manifest path to base_dir, then converts slashes throughout, base_dir's own
 * included.
 */
#include "update/game_file_path.h"

#include "content/text_file.h"
#include "core/paths.h"

std::wstring GameFilePath(const std::string& manifest_path) {
  std::wstring path = PathJoin(launcher_paths.base_dir, Utf8ToWide(manifest_path));
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}
