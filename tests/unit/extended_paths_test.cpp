// File operations below a folder deeper than the classic 260-character
// limit. Wine does not enforce that limit, so here these prove that the
// extended-length forms reach the same files; on Windows they are what
// makes the deep folder usable at all.
#include <gtest/gtest.h>

#include <string>

#include "core/file_content.h"
#include "core/paths.h"
#include "support/standalone_context.h"
#include "support/temp_dir.h"
#include "update/file_hash.h"
#include "update/local_file_check.h"
#include "update/self_update.h"
#include "update/worker.h"
#include "update/worker_steps.h"

namespace {

TEST(ExtendedPath, MakesRelativePathsFullFirst) {
  TempDir dir;
  wchar_t saved[1024];
  const DWORD n = GetCurrentDirectoryW(1024, saved);
  ASSERT_TRUE(n > 0 && n < 1024);
  ASSERT_TRUE(SetCurrentDirectoryW(dir.path.c_str()));
  const std::wstring relative = ExtendedPath(L"config/launcher_cache.txt");
  const std::wstring full = ExtendedPath(dir / L"config\\launcher_cache.txt");
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(relative, full);
  EXPECT_EQ(full.rfind(L"\\\\?\\", 0), 0u) << full;
  EXPECT_EQ(ExtendedPath(full), full);
}

// A game folder of about 300 characters: the launcher's own files and a
// game file with a long manifest path, all written, read, hashed, replaced.
TEST(ExtendedPath, EveryFileOperationWorksBelowADeepGameFolder) {
  GameFolderScope game;
  std::wstring deep = game.dir.path;
  while (deep.size() < 300) deep += L"\\" + std::wstring(40, L'd');
  ASSERT_TRUE(CreateFolderTree(deep));
  ASSERT_TRUE(CreateFolderTree(deep));  // existing: still a success
  launcher_paths.base_dir = deep;
  launcher_paths.exe_path = deep + L"\\KorvanLauncher.exe";

  // The configuration folder and an atomic replace in it.
  ASSERT_TRUE(CreateFolderTree(ConfigDir()));
  const std::wstring config_file = ConfigDir() + L"\\valdor.cfg";
  ASSERT_TRUE(ReplaceFileContent(config_file, "WIDTH=800\r\n"));
  ASSERT_TRUE(ReplaceFileContent(config_file, "WIDTH=1024\r\n"));
  std::string text;
  ASSERT_EQ(ReadFileContent(config_file, 1024, &text), FileReadResult::kRead);
  EXPECT_EQ(text, "WIDTH=1024\r\n");
  EXPECT_FALSE(FileExists(config_file + L".tmp"));

  // A game file whose local path with ".korpart" is far past 260 characters.
  const std::string manifest_path = std::string(100, 'p') + "/" + std::string(130, 'q') + ".bin";
  const std::wstring target = GameFilePath(manifest_path);
  ASSERT_GT(target.size() + 8, 520u);
  ASSERT_TRUE(CreateFolderTree(target.substr(0, target.rfind(L'\\'))));
  ASSERT_TRUE(WriteFileBytes(target + kPartialSuffix, "abc"));
  EXPECT_EQ(InstallVerifiedFile(ExtendedPath(target + kPartialSuffix), ExtendedPath(target), false),
            InstallOutcome::kInstalled);
  FileStamp stamp;
  ASSERT_TRUE(GetFileStamp(ExtendedPath(target), &stamp));
  EXPECT_EQ(stamp.size, 3u);
  std::string hash;
  StandaloneContext run;
  ASSERT_TRUE(HashFile(run.context, ExtendedPath(target), &hash));
  EXPECT_EQ(hash, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_FALSE(FileExists(target + kPartialSuffix));

  // The launcher itself, moved aside and back, and recognised in any case.
  ASSERT_TRUE(WriteFileBytes(launcher_paths.exe_path, "running"));
  EXPECT_TRUE(IsLauncherTarget(ExtendedPath(GameFilePath("korvanlauncher.EXE"))));
  EXPECT_TRUE(IsLauncherTarget(GameFilePath("KorvanLauncher.exe")));
  ASSERT_TRUE(MoveLauncherAside());
  EXPECT_TRUE(FileExists(LauncherBackupPath()));
  ASSERT_TRUE(RestoreLauncherBackup());
  ASSERT_TRUE(MoveLauncherAside());
  RemoveLauncherBackup();
  EXPECT_FALSE(FileExists(LauncherBackupPath()));
}

TEST(CreateFolderTree, FailsWhereAFileHoldsAFolderName) {
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir / L"plain", "a file"));
  EXPECT_FALSE(CreateFolderTree(dir / L"plain\\below"));
  EXPECT_FALSE(CreateFolderTree(dir / L"plain"));
  EXPECT_TRUE(CreateFolderTree(dir / L"a/b\\c"));
  EXPECT_TRUE(FileExists(dir / L"a\\b\\c"));
}

}  // namespace
