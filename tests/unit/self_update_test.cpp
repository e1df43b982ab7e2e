#include "update/self_update.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "update/worker.h"
#include "update/worker_steps.h"

namespace {

std::string Read(const std::wstring& path) {
  std::string bytes;
  return ReadFileBytes(path, &bytes) ? bytes : "<missing>";
}

TEST(LauncherTarget, IsTheRunningExecutableInAnyLetterCase) {
  GameFolderScope game;
  EXPECT_TRUE(IsLauncherTarget(GameFilePath("KorvanLauncher.exe")));
  EXPECT_TRUE(IsLauncherTarget(GameFilePath("korvanlauncher.EXE")));
  EXPECT_FALSE(IsLauncherTarget(GameFilePath("KorvanLauncher.exe.old")));
  EXPECT_FALSE(IsLauncherTarget(GameFilePath("bin/KorvanLauncher.exe")));
  EXPECT_FALSE(IsLauncherTarget(GameFilePath("KorvanLauncher2.exe")));
}

TEST(MoveLauncherAside, ReplacesALeftoverBackup) {
  GameFolderScope game;
  const std::wstring backup = launcher_paths.exe_path + L".old";
  ASSERT_EQ(LauncherBackupPath(), backup);
  ASSERT_TRUE(WriteFileBytes(launcher_paths.exe_path, "running"));
  ASSERT_TRUE(WriteFileBytes(backup, "from an earlier update"));
  ASSERT_TRUE(MoveLauncherAside());
  EXPECT_FALSE(FileExists(launcher_paths.exe_path));
  EXPECT_EQ(Read(backup), "running");
  ASSERT_TRUE(RestoreLauncherBackup());
  EXPECT_EQ(Read(launcher_paths.exe_path), "running");
  EXPECT_FALSE(FileExists(backup));
}

TEST(MoveLauncherAside, FailsWithoutChangingTheLauncher) {
  GameFolderScope game;
  ASSERT_TRUE(WriteFileBytes(launcher_paths.exe_path, "running"));
  // A folder under the backup name cannot be deleted or replaced by a file.
  ASSERT_TRUE(CreateFolderTree(PathJoin(launcher_paths.exe_path + L".old", L"x")));
  EXPECT_FALSE(MoveLauncherAside());
  EXPECT_EQ(Read(launcher_paths.exe_path), "running");
}

struct InstallCase {
  const char* name;
  bool is_launcher;
  bool partial_present;
  bool backup_is_folder;
  InstallOutcome outcome;
  const char* target_after;  // content of the target afterwards
  const char* backup_after;  // content of exe_path + ".old" afterwards, or "<missing>"
};

TEST(InstallVerifiedFile, Table) {
  const InstallCase cases[] = {
      {"ordinary file", false, true, false, InstallOutcome::kInstalled, "new", "<missing>"},
      {"ordinary file, move fails", false, false, false, InstallOutcome::kNotReplaced, "old",
       "<missing>"},
      {"launcher", true, true, false, InstallOutcome::kInstalled, "new", "old"},
      // The new file cannot take the launcher's place: the backup goes back,
      // so the launcher file still exists.
      {"launcher, move fails", true, false, false, InstallOutcome::kNotReplaced, "old", "<missing>"},
      {"launcher cannot be moved aside", true, true, true, InstallOutcome::kLauncherNotMoved, "old",
       "<missing>"},
  };
  for (const InstallCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolderScope game;
    const std::wstring target = c.is_launcher ? launcher_paths.exe_path : game.dir / L"data.pck";
    const std::wstring partial = target + kPartialSuffix;
    ASSERT_TRUE(WriteFileBytes(target, "old"));
    if (c.partial_present) {
      ASSERT_TRUE(WriteFileBytes(partial, "new"));
    }
    if (c.backup_is_folder) {
      ASSERT_TRUE(CreateFolderTree(PathJoin(LauncherBackupPath(), L"x")));
    }
    EXPECT_EQ(InstallVerifiedFile(partial, target, c.is_launcher), c.outcome);
    EXPECT_EQ(Read(target), c.target_after);
    EXPECT_FALSE(FileExists(partial));
    if (!c.backup_is_folder) {
      EXPECT_EQ(Read(LauncherBackupPath()), c.backup_after);
    }
  }
}

}  // namespace
