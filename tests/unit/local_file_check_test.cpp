#include "update/local_file_check.h"

#include <gtest/gtest.h>

#include <string>

#include "support/standalone_context.h"
#include "support/temp_dir.h"
#include "update/content_hash.h"

namespace {

bool SetLastWriteTime(const std::wstring& path, uint64_t mtime) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(mtime);
  time.dwHighDateTime = static_cast<DWORD>(mtime >> 32);
  const BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
  return ok != FALSE;
}

class LocalFileCheck : public testing::Test {
 protected:
  TempDir dir_;
  StandaloneContext run_;
};

TEST_F(LocalFileCheck, StampOfFilesFoldersAndMissingPaths) {
  const std::wstring path = dir_ / L"a.txt";
  ASSERT_TRUE(WriteFileBytes(path, "hello"));
  constexpr uint64_t kTime = 133'500'000'000'000'000ull;
  ASSERT_TRUE(SetLastWriteTime(path, kTime));
  FileStamp stamp;
  ASSERT_TRUE(GetFileStamp(path, &stamp));
  EXPECT_FALSE(stamp.is_folder);
  EXPECT_EQ(stamp.size, 5u);
  EXPECT_EQ(stamp.mtime, kTime);

  ASSERT_TRUE(CreateDirectoryW((dir_ / L"sub").c_str(), nullptr));
  ASSERT_TRUE(GetFileStamp(dir_ / L"sub", &stamp));
  EXPECT_TRUE(stamp.is_folder);
  EXPECT_FALSE(GetFileStamp(dir_ / L"missing", &stamp));
}

// The trust rule as the check phase sees it, on a real file.
TEST_F(LocalFileCheck, CacheIsTrustedOnlyForTheRecordedSizeAndTime) {
  const std::wstring path = dir_ / L"data.bin";
  const std::string original = "original content";
  ASSERT_TRUE(WriteFileBytes(path, original));
  constexpr uint64_t kTime = 133'000'000'000'000'000ull;
  ASSERT_TRUE(SetLastWriteTime(path, kTime));
  HashCache cache;
  FileStamp stamp;
  std::string hash;

  // Unknown to the cache: hashed and recorded.
  ASSERT_TRUE(GetFileStamp(path, &stamp));
  ASSERT_TRUE(LocalFileHash(run_.context, &cache, "data/data.bin", path, stamp, &hash));
  EXPECT_EQ(hash, Sha256Hex(original));
  ASSERT_EQ(cache.count("data/data.bin"), 1u);
  EXPECT_EQ(cache["data/data.bin"].size, original.size());
  EXPECT_EQ(cache["data/data.bin"].mtime, kTime);
  EXPECT_EQ(cache["data/data.bin"].hash, hash);
  EXPECT_EQ(run_.progress.load(), original.size());

  // Same size and time: the file is not read, so new content of the same
  // size with the old time restored goes unnoticed (a repair finds it).
  const std::string changed = "CHANGED content!";
  ASSERT_EQ(changed.size(), original.size());
  ASSERT_TRUE(WriteFileBytes(path, changed));
  ASSERT_TRUE(SetLastWriteTime(path, kTime));
  ASSERT_TRUE(GetFileStamp(path, &stamp));
  ASSERT_TRUE(LocalFileHash(run_.context, &cache, "data/data.bin", path, stamp, &hash));
  EXPECT_EQ(hash, Sha256Hex(original));
  EXPECT_EQ(run_.progress.load(), 2 * original.size());

  // Touched: hashed again, and the entry takes the new time.
  ASSERT_TRUE(SetLastWriteTime(path, kTime + 10'000'000));
  ASSERT_TRUE(GetFileStamp(path, &stamp));
  ASSERT_TRUE(LocalFileHash(run_.context, &cache, "data/data.bin", path, stamp, &hash));
  EXPECT_EQ(hash, Sha256Hex(changed));
  EXPECT_EQ(cache["data/data.bin"].mtime, kTime + 10'000'000);
  EXPECT_EQ(cache["data/data.bin"].hash, Sha256Hex(changed));

  // The entry belongs to the manifest path: another path is hashed anew.
  HashCache other = cache;
  ASSERT_TRUE(LocalFileHash(run_.context, &other, "data/DATA.bin", path, stamp, &hash));
  EXPECT_EQ(other.size(), 2u);
}

TEST_F(LocalFileCheck, UnreadableFileFailsAndLeavesTheCacheAlone) {
  HashCache cache;
  cache["gone.bin"] = {5, 6, std::string(64, 'a')};
  FileStamp stamp{false, 5, 7};  // differs from the entry, so hashing is due
  std::string hash;
  EXPECT_FALSE(LocalFileHash(run_.context, &cache, "gone.bin", dir_ / L"gone.bin", stamp, &hash));
  EXPECT_FALSE(run_.cancel.load());
  EXPECT_EQ(cache["gone.bin"].mtime, 6u);
}

}  // namespace
