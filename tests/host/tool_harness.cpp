/*
 * Runs the patch tool as a child process with its output captured in temporary files, and gives
 * tests file, folder and lock helpers to set up and inspect what it works on. StartPatchTool
 * spawns the child and hands back its pid and two capture paths; WaitForToolError can poll the
 * error file meanwhile; FinishPatchTool reaps the child, reads both files and deletes them. Each
 * start needs one finish, or the child stays unreaped and its files stay in /tmp. ListTree shares
 * file-level state with its callback, so two walks must not overlap.
 */
#include "host/tool_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

// Only catches hangs: a tool run that takes this long is stuck.
constexpr int kHangLimitMs = 300000;

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

// nftw passes its callback no user argument, so ListTree parks its output vector and root length
// here for the length of one walk.
std::vector<std::string>* listing = nullptr;
size_t listing_root_length = 0;

int ListEntry(const char* path, const struct stat*, int, FTW*) {
  const std::string full = path;
  // Skips the root itself. With root "/tmp/x" (6 characters), "/tmp/x/a/b.txt" is cut at 7 and
  // gives "a/b.txt", so the root must come without a trailing slash.
  if (full.size() > listing_root_length) listing->push_back(full.substr(listing_root_length + 1));
  return 0;
}

std::string TempFileFor(const char* what) {
  std::string pattern = std::string("/tmp/korvan_tool_") + what + "_XXXXXX";
  // mkstemp fills in the name and creates the file, which is why the spawn actions can open it
  // without O_CREAT.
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
  // FTW_DEPTH visits a folder after its contents, since remove needs it empty; FTW_PHYS keeps the
  // walk from following links out of the tree.
  if (!path.empty()) nftw(path.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);
}

bool PutFile(const std::string& path, const std::string& bytes) {
  // For "/tmp/x/a.txt" this makes "/tmp", then "/tmp/x". mkdir results are ignored because
  // existing folders fail too; a folder that is really lacking makes fopen fail.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so the file is closed even after a short write; it also flushes, so it can
  // be the call that reports a full disk.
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

RunningTool StartPatchTool(const std::vector<std::string>& args) {
  const std::string tool = KORVAN_HOST_BUILD_DIR "/korvan-patch";
  std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  RunningTool running;
  running.out_path = TempFileFor("out");
  running.err_path = TempFileFor("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, running.out_path.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, running.err_path.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid = 0;
  // If the spawn fails, pid stays -1 and FinishPatchTool skips the wait, leaving exit_code at -1.
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    running.pid = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  return running;
}

ToolRun FinishPatchTool(RunningTool* running) {
  ToolRun run;
  if (running->pid > 0) {
    int status = 0;
    pid_t ended = 0;
    for (int waited_ms = 0; waited_ms < kHangLimitMs; waited_ms += 10) {
      // Returns 0 while the child still runs, so ended is 0 after the loop only when the limit
      // passed.
      ended = waitpid(running->pid, &status, WNOHANG);
      if (ended != 0) break;
      usleep(10000);
    }
    if (ended == 0) {
      kill(running->pid, SIGKILL);
      waitpid(running->pid, &status, 0);
    } else if (ended == running->pid && WIFEXITED(status)) {
      run.exit_code = WEXITSTATUS(status);
    }
    running->pid = -1;
  }
  GetFile(running->out_path, &run.out);
  GetFile(running->err_path, &run.err);
  unlink(running->out_path.c_str());
  unlink(running->err_path.c_str());
  return run;
}

bool WaitForToolError(const RunningTool& running, const std::string& text) {
  for (int waited_ms = 0; waited_ms < kHangLimitMs; waited_ms += 10) {
    std::string err;
    if (GetFile(running.err_path, &err) && err.find(text) != std::string::npos) return true;
    siginfo_t info = {};
    // WNOWAIT leaves an ended child unreaped, so FinishPatchTool can still collect its exit code.
    if (waitid(P_PID, static_cast<id_t>(running.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != 0) {
      return false;  // it ended without saying so
    }
    usleep(10000);
  }
  return false;
}

ToolRun RunPatchTool(const std::vector<std::string>& args) {
  RunningTool running = StartPatchTool(args);
  return FinishPatchTool(&running);
}

std::string TestSecretKeyPath() { return KORVAN_TEST_SOURCE_DIR "/tests/keys/test_patch_key.secret"; }
std::string TestReleaseKeyPath() { return KORVAN_TEST_SOURCE_DIR "/tests/keys/test_release_key.secret"; }
std::string TestReleasePublicPath() { return KORVAN_TEST_SOURCE_DIR "/tests/keys/test_release_key.public"; }

HeldLock::HeldLock(const std::string& path) {
  // O_CLOEXEC keeps spawned tools from inheriting the descriptor; an inherited copy would hold the
  // flock after Release closes this one.
  fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0 && flock(fd, LOCK_EX) != 0) {
    close(fd);
    fd = -1;
  }
}

void HeldLock::Release() {
  if (fd >= 0) close(fd);
  fd = -1;
}
