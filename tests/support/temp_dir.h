#pragma once
// A fresh folder per test, removed with everything in it afterwards, and a
// scope that points the launcher's paths at it.
#include <windows.h>

#include <string>

#include "core/paths.h"

std::wstring MakeTempDir();
void RemoveTree(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool ReadFileBytes(const std::wstring& path, std::string* bytes);
bool FileExists(const std::wstring& path);

struct TempDir {
  std::wstring path = MakeTempDir();
  TempDir() = default;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() { RemoveTree(path); }
  std::wstring operator/(const std::wstring& name) const { return PathJoin(path, name); }
};

// Makes the temp folder the game folder for the test's duration.
struct GameFolderScope {
  TempDir dir;
  LauncherPaths saved = launcher_paths;
  GameFolderScope() {
    launcher_paths.base_dir = dir.path;
    launcher_paths.exe_path = dir / L"KorvanLauncher.exe";
    CreateFolderTree(ConfigDir());
  }
  GameFolderScope(const GameFolderScope&) = delete;
  GameFolderScope& operator=(const GameFolderScope&) = delete;
  ~GameFolderScope() { launcher_paths = saved; }
};
