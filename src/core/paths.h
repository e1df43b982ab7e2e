#pragma once
#include <string>

// Where the launcher lives. Written once during start-up, before any other
// thread exists, and read-only afterwards (also by the update worker).
struct LauncherPaths {
  std::wstring exe_path;  // absolute path of the running launcher executable
  std::wstring base_dir;  // its folder: the game folder
};

extern LauncherPaths launcher_paths;

// Joins with one backslash unless the left part already ends in a separator.
std::wstring PathJoin(const std::wstring& left, const std::wstring& right);

// The text after the last backslash or slash.
std::wstring FileNamePart(const std::wstring& path);

// Fills launcher_paths from the running module and makes base_dir the
// current directory.
void InitLauncherPaths();

std::wstring ConfigDir();  // base_dir\config

// The extended-length ("\\?\") form of a path for file operations, so a deep
// game folder is not bound by the classic 260-character limit. A relative
// path is made full first, against the current folder.
std::wstring ExtendedPath(const std::wstring& path);

// Creates the folder and any missing parents, at any depth. True when the
// folder exists afterwards; errors are the caller's to ignore.
bool CreateFolderTree(const std::wstring& path);
