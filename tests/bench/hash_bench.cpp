// Throughput of HashFile over a 1 GiB file that sits in the page cache, next
// to the launcher's SHA-256 and libsodium's over the same bytes in memory. The
// difference is what the file reading costs on top of the hashing.
//
//   hash_bench            a generated 1 GiB file in the temporary folder
//   hash_bench PATH       HashFile over an existing file only; prints its
//                         rate and digest (tests/bench/hash_rate_bench.py
//                         compares them with openssl's over the same file)
#include <windows.h>
#include <sodium.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/scoped_handle.h"
#include "support/bench_seconds.h"
#include "support/standalone_context.h"
#include "update/content_hash.h"
#include "update/file_hash.h"

namespace {

constexpr size_t kFileBytes = size_t{1} << 30;
constexpr int kRounds = 5;

StandaloneContext bench_run;  // HashFile counts into its progress, as a run would

bool WriteAll(const std::wstring& path, const unsigned char* data, size_t size) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  for (size_t at = 0; at < size;) {
    const DWORD chunk = static_cast<DWORD>(size - at < (1u << 24) ? size - at : (1u << 24));
    DWORD n = 0;
    if (!WriteFile(file.handle, data + at, chunk, &n, nullptr) || n == 0) return false;
    at += n;
  }
  return file.Close();
}

double MiBPerSecond(double seconds) { return kFileBytes / (1024.0 * 1024.0) / seconds; }

}  // namespace

// Best of kRounds HashFile passes over an existing file, after one that
// brings it into the page cache.
int HashExistingFile(const std::wstring& path) {
  std::string hex;
  if (!HashFile(bench_run.context, path, &hex)) {
    std::fprintf(stderr, "HashFile failed\n");
    return 1;
  }
  double best = 1e9;
  uint64_t bytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    bench_run.progress.store(0);
    const double start = Seconds();
    if (!HashFile(bench_run.context, path, &hex)) return 1;
    const double seconds = Seconds() - start;
    if (seconds < best) best = seconds;
    bytes = bench_run.progress.load();
  }
  std::printf("HashFile: %.1f MiB/s, %.3f s for %llu bytes (best of %d)\n",
              static_cast<double>(bytes) / (1024.0 * 1024.0) / best, best,
              static_cast<unsigned long long>(bytes), kRounds);
  std::printf("sha256 %s\n", hex.c_str());
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  if (sodium_init() < 0) return 1;
  if (argc > 1) return HashExistingFile(argv[1]);
  std::unique_ptr<unsigned char[]> data(new unsigned char[kFileBytes]);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < kFileBytes; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    memcpy(data.get() + i, &x, 8);
  }

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"korvan_hash_bench.bin";
  if (!WriteAll(path, data.get(), kFileBytes)) {
    std::fprintf(stderr, "cannot write the 1 GiB test file\n");
    return 1;
  }

  std::string file_hex;
  HashFile(bench_run.context, path, &file_hex);  // brings the whole file into the page cache
  double best_file = 1e9;
  double best_memory = 1e9;
  double best_sodium = 1e9;
  std::string memory_hex;
  std::string sodium_hex;
  for (int round = 0; round < kRounds; ++round) {
    bench_run.progress.store(0);
    double start = Seconds();
    const bool ok = HashFile(bench_run.context, path, &file_hex);
    const double file_seconds = Seconds() - start;
    if (!ok || bench_run.progress.load() != kFileBytes) {
      std::fprintf(stderr, "HashFile failed\n");
      DeleteFileW(path.c_str());
      return 1;
    }
    start = Seconds();
    memory_hex = Sha256Hex(std::string_view(reinterpret_cast<const char*>(data.get()), kFileBytes));
    const double memory_seconds = Seconds() - start;
    start = Seconds();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, data.get(), kFileBytes);
    const double sodium_seconds = Seconds() - start;
    sodium_hex = ToHex(digest, sizeof digest);
    if (file_seconds < best_file) best_file = file_seconds;
    if (memory_seconds < best_memory) best_memory = memory_seconds;
    if (sodium_seconds < best_sodium) best_sodium = sodium_seconds;
    std::printf("round %d: HashFile %.1f MiB/s, in memory %.1f MiB/s, libsodium %.1f MiB/s\n",
                round + 1, MiBPerSecond(file_seconds), MiBPerSecond(memory_seconds),
                MiBPerSecond(sodium_seconds));
  }
  DeleteFileW(path.c_str());

  std::printf("1 GiB, best of %d rounds\n", kRounds);
  std::printf("HashFile (1 MiB reads, page cache): %8.1f MiB/s  %.3f s\n", MiBPerSecond(best_file),
              best_file);
  std::printf("Sha256Hex in memory:                %8.1f MiB/s  %.3f s\n",
              MiBPerSecond(best_memory), best_memory);
  std::printf("libsodium crypto_hash_sha256:       %8.1f MiB/s  %.3f s\n",
              MiBPerSecond(best_sodium), best_sodium);
  std::printf("HashFile / in memory: %.1f %%\n", 100.0 * best_memory / best_file);
  const bool equal = file_hex == memory_hex && memory_hex == sodium_hex;
  std::printf("digests %s\n", equal ? "equal" : "DIFFER");
  return equal ? 0 : 1;
}
