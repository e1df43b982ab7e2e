/*
 * Checks that a manifest path with forward slashes is joined to the game folder as a Windows path,
 * for a normal folder, a drive root and a network share. A root such as "C:\\" already ends in a
 * backslash and gets no second one.
 */
#include "update/worker.h"

#include <gtest/gtest.h>

#include <string>

#include "core/paths.h"

namespace {

struct PathCase {
  const wchar_t* base_dir;
  const char* manifest_path;
  const wchar_t* local;
};

TEST(GameFilePath, JoinsBelowTheGameFolderWithBackslashes) {
  const PathCase cases[] = {
      {L"C:\\Games\\Korvan", "pack/x.pck", L"C:\\Games\\Korvan\\pack\\x.pck"},
      {L"C:\\Games\\Korvan", "Korvan.exe", L"C:\\Games\\Korvan\\Korvan.exe"},
      {L"C:\\Games\\Korvan", "data/my file.txt", L"C:\\Games\\Korvan\\data\\my file.txt"},
      {L"C:\\Games\\Korvan", "a/b/c/d.bin", L"C:\\Games\\Korvan\\a\\b\\c\\d.bin"},
      {L"C:\\", "x.pck", L"C:\\x.pck"},
      {L"\\\\server\\share\\Korvan", "pack/x.pck", L"\\\\server\\share\\Korvan\\pack\\x.pck"},
  };
  // launcher_paths is shared by the whole program, so it is put back for later tests.
  const LauncherPaths saved = launcher_paths;
  for (const PathCase& c : cases) {
    launcher_paths.base_dir = c.base_dir;
    EXPECT_EQ(GameFilePath(c.manifest_path), c.local) << c.manifest_path;
  }
  launcher_paths = saved;
}

}  // namespace
