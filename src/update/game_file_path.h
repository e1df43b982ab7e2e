#pragma once
// Where a manifest path lives in the game folder.
#include <string>

// The local path of a manifest path: base_dir, a backslash, the path with
// every "/" turned into a backslash. The manifest's path rules keep it inside
// base_dir.
std::wstring GameFilePath(const std::string& manifest_path);
