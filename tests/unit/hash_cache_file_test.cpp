#include "update/hash_cache_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/scoped_handle.h"
#include "support/temp_dir.h"

namespace {

const std::string kH1(64, '1');
const std::string kH2(64, '2');

HashCache SampleCache() {
  HashCache cache;
  cache["data/a b.txt"] = {10, 20, kH1};
  cache[" lead/x"] = {0, 133'000'000'000'000'000ull, kH2};
  cache["Korvan.exe"] = {123456789, 1, kH1};
  return cache;
}

std::wstring TempPath() { return HashCacheFilePath() + L".tmp"; }

TEST(HashCacheFile, MissingFileLoadsEmpty) {
  GameFolderScope folder;
  EXPECT_TRUE(LoadHashCache().empty());
}

TEST(HashCacheFile, SaveThenLoadRoundTrips) {
  GameFolderScope folder;
  const HashCache cache = SampleCache();
  ASSERT_TRUE(SaveHashCache(cache));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(HashCacheFilePath(), &bytes));
  EXPECT_EQ(bytes, FormatHashCacheText(cache));  // CR LF lines, sorted, nothing else
  EXPECT_FALSE(FileExists(TempPath()));

  const HashCache back = LoadHashCache();
  ASSERT_EQ(back.size(), cache.size());
  for (const auto& [path, entry] : cache) {
    ASSERT_EQ(back.count(path), 1u) << path;
    EXPECT_EQ(back.at(path).size, entry.size);
    EXPECT_EQ(back.at(path).mtime, entry.mtime);
    EXPECT_EQ(back.at(path).hash, entry.hash);
  }

  // A later save rewrites the file in full.
  HashCache smaller;
  smaller["only"] = {1, 2, kH2};
  ASSERT_TRUE(SaveHashCache(smaller));
  ASSERT_TRUE(ReadFileBytes(HashCacheFilePath(), &bytes));
  EXPECT_EQ(bytes, kH2 + " 1 2 only\r\n");
}

TEST(HashCacheFile, SaveCreatesTheConfigFolder) {
  GameFolderScope folder;
  RemoveTree(ConfigDir());
  ASSERT_FALSE(FileExists(ConfigDir()));
  ASSERT_TRUE(SaveHashCache(SampleCache()));
  EXPECT_EQ(LoadHashCache().size(), 3u);
}

TEST(HashCacheFile, DamagedFileKeepsTheEntriesBeforeTheDamage) {
  GameFolderScope folder;
  ASSERT_TRUE(WriteFileBytes(HashCacheFilePath(),
                             kH1 + " 1 2 a\r\n" + kH2 + " 3 4\r\n" + kH1 + " x 5 c\r\n" + kH2 +
                                 " 6 7 d\r\n"));
  const HashCache cache = LoadHashCache();
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.at("a").mtime, 2u);
}

// A save that cannot complete leaves the previous file exactly as it was and
// no temporary file behind.
TEST(HashCacheFile, FailedSaveLeavesTheOldFileIntact) {
  GameFolderScope folder;
  ASSERT_TRUE(SaveHashCache(SampleCache()));
  std::string before;
  ASSERT_TRUE(ReadFileBytes(HashCacheFilePath(), &before));
  HashCache other;
  other["new"] = {1, 1, kH2};

  // The temporary file cannot be created: a folder is in its place.
  ASSERT_TRUE(CreateDirectoryW(TempPath().c_str(), nullptr));
  EXPECT_FALSE(SaveHashCache(other));
  std::string after;
  ASSERT_TRUE(ReadFileBytes(HashCacheFilePath(), &after));
  EXPECT_EQ(after, before);
  ASSERT_TRUE(RemoveDirectoryW(TempPath().c_str()));

  // The temporary file is written but cannot replace the old one: another
  // program holds the old one open without allowing its deletion.
  {
    ScopedHandle holder(CreateFileW(HashCacheFilePath().c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.valid());
    EXPECT_FALSE(SaveHashCache(other));
  }
  ASSERT_TRUE(ReadFileBytes(HashCacheFilePath(), &after));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(FileExists(TempPath()));

  // With the obstacles gone the same save goes through.
  EXPECT_TRUE(SaveHashCache(other));
  EXPECT_EQ(LoadHashCache().size(), 1u);
}

// A temporary file left by a save that was killed is simply overwritten.
TEST(HashCacheFile, StaleTemporaryFileIsReplaced) {
  GameFolderScope folder;
  ASSERT_TRUE(WriteFileBytes(TempPath(), "garbage from an interrupted save that is longer"));
  ASSERT_TRUE(SaveHashCache(SampleCache()));
  EXPECT_FALSE(FileExists(TempPath()));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(HashCacheFilePath(), &bytes));
  EXPECT_EQ(bytes, FormatHashCacheText(SampleCache()));
}

}  // namespace
