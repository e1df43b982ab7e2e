// Publishes a generated game folder with korvan-patch and prints the rates of
// publish and verify next to the raw SHA-256 rate in memory, and publish's
// time next to two standard tools over the same files: `openssl dgst -sha256`
// (the hashing alone) and `cp -r` (the reading and writing alone), to show
// where the time goes. Everything is generated under /tmp and deleted
// afterwards.
//
//   publish_bench [FILES [TOTAL_MIB]]     defaults: 20000 files, 2048 MiB
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "update/content_hash.h"

extern char** environ;

namespace {

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string ToolPath() {
  char self[4096];
  // readlink adds no terminator, so the string is built from the returned length. A bench at
  // "/b/publish_bench" yields "/b/korvan-patch"; if the link can't be read, the bare name is left
  // to the PATH search.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "korvan-patch";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "korvan-patch";
}

// Runs the tool (a path, or a name looked up in PATH) with its output sent to
// out_path; returns the exit code.
int RunTool(const std::vector<std::string>& args, const std::string& out_path) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is redirected; error messages still reach the bench's own standard error.
  // O_TRUNC means a log shared by several runs keeps just the last one.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  // posix_spawnp searches PATH only for names without a slash, so the same call serves the tool's
  // full path and plain "openssl" or "cp".
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, the same result as a failed spawn.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

void RemoveTree(const std::string& path) {
  nftw(path.c_str(), RemoveEntry, 64, FTW_DEPTH | FTW_PHYS);
}

// A xorshift step: the state must start nonzero, because zero would yield zero forever. The
// caller's fixed seed gives the same sizes and bytes on each run with the same arguments.
uint64_t NextRandom(uint64_t* state) {
  uint64_t x = *state;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  *state = x;
  return x;
}

// FILES files in folders of 200, sizes spread around the mean, exact total.
bool GenerateGame(const std::string& game, int files, uint64_t total,
                  std::vector<std::string>* paths) {
  // 131072 words of 8 bytes, so files are written in pieces of up to 1 MiB.
  std::vector<uint64_t> block(1 << 17);
  uint64_t state = 0x9E3779B97F4A7C15ull;
  const uint64_t mean = total / static_cast<uint64_t>(files);
  uint64_t written = 0;
  for (int i = 0; i < files; ++i) {
    // Spreads sizes from half the mean to one and a half times it. The defaults give a mean of
    // 107374 bytes, so sizes run from 53687 to 161061 before the adjustments below.
    uint64_t size = mean / 2 + NextRandom(&state) % (mean + 1);
    // The last file takes whatever remains, which makes the total exact. The clamp after it keeps
    // written from passing total, so the subtraction can't wrap; if the total is used up early,
    // the remaining files are empty.
    if (i == files - 1) size = total - written;
    if (written + size > total) size = total - written;
    const std::string folder = game + "/pack" + std::to_string(i / 200);
    // Called for each file, though only the first of every 200 needs it; the later calls fail
    // because the folder exists, and the result is ignored.
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/file " + std::to_string(i) + ".bin";
    paths->push_back(path);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    uint64_t left = size;
    while (left > 0) {
      for (uint64_t& word : block) word = NextRandom(&state);
      const size_t chunk = left < block.size() * 8 ? static_cast<size_t>(left) : block.size() * 8;
      if (std::fwrite(block.data(), 1, chunk, out) != chunk) {
        std::fclose(out);
        return false;
      }
      left -= chunk;
    }
    if (std::fclose(out) != 0) return false;
    written += size;
  }
  return true;
}

double Sha256MiBPerSecond() {
  // Filled before the clock starts, so allocating and first touching the 256 MiB stays out of the
  // hashing rate.
  std::string data(256u << 20, '\x5a');
  const double start = Now();
  const std::string digest = Sha256Hex(data);
  const double seconds = Now() - start;
  return digest.size() == 64 ? 256.0 / seconds : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
  const uint64_t total_mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2048;
  const uint64_t total = total_mib << 20;
  // Rejects a count that atoi turned into 0, which would divide by zero in GenerateGame, and a
  // total below one byte per file, so the mean is at least 1.
  if (files <= 0 || total < static_cast<uint64_t>(files)) return 2;

  char pattern[] = "/tmp/korvan_publish_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  const std::string game = root + "/game";
  const std::string keys = root + "/keys";
  const std::string patch = root + "/patch";
  const std::string log = root + "/stdout.txt";
  const std::string tool = ToolPath();
  mkdir(game.c_str(), 0755);

  std::printf("generating %d files, %llu MiB in %s\n", files,
              static_cast<unsigned long long>(total_mib), root.c_str());
  double start = Now();
  std::vector<std::string> paths;
  const bool generated = GenerateGame(game, files, total, &paths);
  std::printf("generated in %.1f s\n", Now() - start);
  // From here rc carries the outcome: each later stage runs only while it is 0, and a failure
  // still falls through to the cleanup at the end.
  int rc = generated ? RunTool({tool, "keygen", "--out", keys}, log) : -1;

  std::printf("SHA-256 in memory (Sha256Hex): %.0f MiB/s\n", Sha256MiBPerSecond());
  double publish_seconds = 0;
  if (rc == 0) {
    // Flushes the generated files first, so their pending disk writes don't compete with publish
    // while it is timed.
    sync();
    start = Now();
    rc = RunTool({tool, "publish", game, patch, "--key", keys + "/patch_key.secret", "--version",
                  "bench"},
                 log);
    const double seconds = Now() - start;
    publish_seconds = seconds;
    std::printf("publish: exit %d, %.2f s, %.0f MiB/s, %.0f files/s\n", rc, seconds,
                static_cast<double>(total_mib) / seconds, files / seconds);
  }
  if (rc == 0) {
    // The same files through the standard tools, page cache as warm as for
    // publish: the files were just read by it.
    std::vector<std::string> openssl = {"openssl", "dgst", "-sha256"};
    // Each path is its own argument and no shell is involved, so the spaces in the file names need
    // no quoting.
    openssl.insert(openssl.end(), paths.begin(), paths.end());
    start = Now();
    const int openssl_rc = RunTool(openssl, "/dev/null");
    const double openssl_seconds = Now() - start;
    start = Now();
    const int cp_rc = RunTool({"cp", "-r", game, root + "/copy"}, "/dev/null");
    // Inside the timed span on purpose: cp can return with data still in the page cache, and this
    // counts the time to write it out.
    sync();
    const double cp_seconds = Now() - start;
    std::printf("openssl dgst -sha256 over the same files: exit %d, %.2f s\n", openssl_rc,
                openssl_seconds);
    std::printf("cp -r of the same files, then sync: exit %d, %.2f s\n", cp_rc, cp_seconds);
    // A ratio above 1 means publish took longer: 6 s against 4 s prints 1.50.
    std::printf("publish / openssl: %.2f, publish / cp: %.2f\n", publish_seconds / openssl_seconds,
                publish_seconds / cp_seconds);
  }
  if (rc == 0) {
    std::FILE* key_file = std::fopen((keys + "/patch_key.public").c_str(), "rb");
    // Room for 64 hex digits and a terminator; the zero fill supplies the terminator, since fread
    // adds none.
    char public_hex[65] = {};
    if (key_file != nullptr) {
      if (std::fread(public_hex, 1, 64, key_file) != 64) public_hex[0] = '\0';
      std::fclose(key_file);
    }
    start = Now();
    rc = RunTool({tool, "verify", patch, "--public-key", public_hex}, log);
    const double seconds = Now() - start;
    std::printf("verify:  exit %d, %.2f s, %.0f MiB/s\n", rc, seconds,
                static_cast<double>(total_mib) / seconds);
  }
  // Reached after failed stages too, because they set rc instead of returning, so the generated
  // gigabytes don't stay in /tmp.
  RemoveTree(root);
  return rc == 0 ? 0 : 1;
}
