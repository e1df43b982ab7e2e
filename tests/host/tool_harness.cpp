#include "host/tool_harness.h"

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

std::vector<std::string>* listing = nullptr;
size_t listing_root_length = 0;

int ListEntry(const char* path, const struct stat*, int, FTW*) {
  const std::string full = path;
  if (full.size() > listing_root_length) listing->push_back(full.substr(listing_root_length + 1));
  return 0;
}

std::string TempFileFor(const char* what) {
  std::string pattern = std::string("/tmp/korvan_tool_") + what + "_XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd >= 0) close(fd);
  return pattern;
}

}  // namespace

HostTempDir::HostTempDir() {
  char pattern[] = "/tmp/korvan_host_test_XXXXXX";
  if (mkdtemp(pattern) != nullptr) path = pattern;
}

HostTempDir::~HostTempDir() {
  if (!path.empty()) nftw(path.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);
}

bool PutFile(const std::string& path, const std::string& bytes) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

bool GetFile(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  char block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->append(block, got);
  std::fclose(file);
  return true;
}

bool PathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListTree(const std::string& root) {
  std::vector<std::string> out;
  listing = &out;
  listing_root_length = root.size();
  nftw(root.c_str(), ListEntry, 32, FTW_PHYS);
  listing = nullptr;
  std::sort(out.begin(), out.end());
  return out;
}

ToolRun RunPatchTool(const std::vector<std::string>& args) {
  const std::string tool = KORVAN_HOST_BUILD_DIR "/korvan-patch";
  std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::string out_path = TempFileFor("out");
  const std::string err_path = TempFileFor("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_TRUNC, 0);
  ToolRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  GetFile(out_path, &run.out);
  GetFile(err_path, &run.err);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return run;
}

std::string TestSecretKeyPath() { return KORVAN_TEST_SOURCE_DIR "/tests/keys/test_patch_key.secret"; }
