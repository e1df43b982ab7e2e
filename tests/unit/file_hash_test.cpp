#include "update/file_hash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/scoped_handle.h"
#include "support/standalone_context.h"
#include "support/temp_dir.h"
#include "update/content_hash.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

std::string PseudoRandomBytes(size_t size, uint32_t seed) {
  std::string data(size, '\0');
  for (char& c : data) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return data;
}

// Each test hashes with flags of its own, starting from zero progress and no cancel.
class HashFileTest : public testing::Test {
 protected:
  TempDir dir_;
  StandaloneContext run_;
};

TEST_F(HashFileTest, EmptyFileHasTheEmptyDigest) {
  ASSERT_TRUE(WriteFileBytes(dir_ / L"empty.bin", ""));
  std::string hex = "untouched";
  ASSERT_TRUE(HashFile(run_.context, dir_ / L"empty.bin", &hex));
  EXPECT_EQ(hex, kEmptySha256Hex);
  EXPECT_EQ(run_.progress.load(), 0u);
}

// Sizes around the block length catch a lost or doubled final block.
TEST_F(HashFileTest, DigestAndProgressMatchTheContent) {
  for (const uint64_t size : {uint64_t{1}, kMiB - 1, kMiB, kMiB + 1, 5 * kMiB + 123}) {
    const std::string data = PseudoRandomBytes(size, static_cast<uint32_t>(size));
    const std::wstring path = dir_ / L"data.bin";
    ASSERT_TRUE(WriteFileBytes(path, data));
    run_.progress.store(7);  // HashFile adds; it never resets
    std::string hex;
    ASSERT_TRUE(HashFile(run_.context, path, &hex)) << size;
    EXPECT_EQ(hex, Sha256Hex(data)) << size;
    EXPECT_EQ(run_.progress.load(), 7 + size) << size;
  }
}

// The read buffer outlives each call: a short file after a long one must be
// hashed from its own bytes only, and threads hashing at the same time must
// not share one buffer.
TEST_F(HashFileTest, KeptBufferCarriesNothingFromFileToFile) {
  const std::wstring long_path = dir_ / L"long.bin";
  const std::wstring short_path = dir_ / L"short.bin";
  const std::string long_data = PseudoRandomBytes(2 * kMiB + 17, 11);
  const std::string short_data = PseudoRandomBytes(100, 12);
  ASSERT_TRUE(WriteFileBytes(long_path, long_data));
  ASSERT_TRUE(WriteFileBytes(short_path, short_data));
  const auto hash_both = [&](int rounds, bool* all_right) {
    for (int i = 0; i < rounds; ++i) {
      std::string long_hex;
      std::string short_hex;
      if (!HashFile(run_.context, long_path, &long_hex) || long_hex != Sha256Hex(long_data) ||
          !HashFile(run_.context, short_path, &short_hex) || short_hex != Sha256Hex(short_data))
        *all_right = false;
    }
  };
  bool here_right = true;
  hash_both(2, &here_right);
  EXPECT_TRUE(here_right);
  bool first_right = true;
  bool second_right = true;
  std::thread first(hash_both, 20, &first_right);
  std::thread second(hash_both, 20, &second_right);
  first.join();
  second.join();
  EXPECT_TRUE(first_right);
  EXPECT_TRUE(second_right);
}

TEST_F(HashFileTest, FailsForWhatCannotBeOpened) {
  std::string hex;
  EXPECT_FALSE(HashFile(run_.context, dir_ / L"missing.bin", &hex));
  ASSERT_TRUE(CreateDirectoryW((dir_ / L"folder").c_str(), nullptr));
  EXPECT_FALSE(HashFile(run_.context, dir_ / L"folder", &hex));
  EXPECT_FALSE(run_.cancel.load());
}

// The worker driver reads these counters: every call counts, a failed one
// too, with the path exactly as it was given.
TEST_F(HashFileTest, CountersSeeEveryCallWithItsPath) {
  ASSERT_TRUE(WriteFileBytes(dir_ / L"a.bin", "abc"));
  WorkerCounters counters;
  WorkerContext counting = run_.context;
  counting.counters = &counters;
  std::string hex;
  EXPECT_TRUE(HashFile(counting, dir_ / L"a.bin", &hex));
  EXPECT_FALSE(HashFile(counting, dir_ / L"missing.bin", &hex));
  EXPECT_TRUE(HashFile(run_.context, dir_ / L"a.bin", &hex));  // no counters: nothing counted
  EXPECT_EQ(counters.files_hashed.load(), 2u);
  EXPECT_EQ(counters.hashed_paths,
            (std::vector<std::wstring>{dir_ / L"a.bin", dir_ / L"missing.bin"}));
  EXPECT_EQ(counters.cache_saves.load(), 0u);
}

// The game or an editor may hold the file open for writing; it is hashed as it is.
TEST_F(HashFileTest, HashesAFileOpenElsewhereForWriting) {
  const std::wstring path = dir_ / L"open.bin";
  const std::string data = PseudoRandomBytes(3 * kMiB, 3);
  ASSERT_TRUE(WriteFileBytes(path, data));
  ScopedHandle writer(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer.valid());
  std::string hex;
  ASSERT_TRUE(HashFile(run_.context, path, &hex));
  EXPECT_EQ(hex, Sha256Hex(data));
}

// A read that fails part-way must not pass off the digest of a prefix as the
// file's: that digest would go into the hash cache. A pipe whose writer goes
// away after some data gives a read error on every system.
TEST_F(HashFileTest, ReadErrorFails) {
  const std::wstring pipe_name =
      L"\\\\.\\pipe\\korvan_hash_test_" + std::to_wstring(GetCurrentProcessId());
  ScopedHandle server(CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr));
  ASSERT_TRUE(server.valid());
  std::thread writer([&] {
    if (ConnectNamedPipe(server.handle, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      DWORD n = 0;
      WriteFile(server.handle, "some bytes", 10, &n, nullptr);
      FlushFileBuffers(server.handle);
    }
    server.Close();
  });
  std::string hex = "untouched";
  EXPECT_FALSE(HashFile(run_.context, pipe_name, &hex));
  writer.join();
  EXPECT_EQ(hex, "untouched");
  EXPECT_FALSE(run_.cancel.load());
}

TEST_F(HashFileTest, CancelRequestedStopsAfterOneBlock) {
  const std::wstring path = dir_ / L"big.bin";
  ASSERT_TRUE(WriteFileBytes(path, PseudoRandomBytes(5 * kMiB, 5)));
  run_.cancel.store(true);
  std::string hex = "untouched";
  EXPECT_FALSE(HashFile(run_.context, path, &hex));
  EXPECT_EQ(hex, "untouched");
  EXPECT_EQ(run_.progress.load(), kMiB);  // progress is per block
}

// A 3 GB file (sparse, so it costs no disk) cancelled from another thread, the
// way the window's destruction does it: hashing stops within one block.
TEST_F(HashFileTest, CancelWhileHashingAHugeFileStopsWithinOneBlock) {
  const std::wstring path = dir_ / L"huge.bin";
  {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid());
    DWORD returned = 0;
    DeviceIoControl(file.handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = 3'000'000'000ll;
    ASSERT_TRUE(SetFilePointerEx(file.handle, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.handle));
  }
  std::atomic<uint64_t> seen_at_cancel{0};
  std::thread canceller([&] {
    while (run_.progress.load() < 8 * kMiB) std::this_thread::yield();
    run_.cancel.store(true);
    seen_at_cancel.store(run_.progress.load());
  });
  std::string hex = "untouched";
  const bool ok = HashFile(run_.context, path, &hex);
  canceller.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(hex, "untouched");
  const uint64_t done = run_.progress.load();
  EXPECT_EQ(done % kMiB, 0u);
  EXPECT_LE(done, seen_at_cancel.load() + kMiB);
  EXPECT_LT(done, 3'000'000'000ull);
}

}  // namespace
