#pragma once
// Native helpers for the tests that run build/host/korvan-patch: a temp
// folder removed afterwards, small file helpers and a way to run the tool
// with its output captured.
#include <string>
#include <vector>

struct HostTempDir {
  std::string path;
  HostTempDir();
  HostTempDir(const HostTempDir&) = delete;
  HostTempDir& operator=(const HostTempDir&) = delete;
  ~HostTempDir();
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Writes bytes to path, creating the parent folders.
bool PutFile(const std::string& path, const std::string& bytes);
bool GetFile(const std::string& path, std::string* bytes);
bool PathExists(const std::string& path);  // without following a final link

// Every entry below root ("a", "a/b.txt", ...), sorted; folders included.
std::vector<std::string> ListTree(const std::string& root);

// Holds a lock file as a running publish --replace or release command does
// (flock, exclusive), until Release or the end of its scope.
struct HeldLock {
  int fd = -1;
  explicit HeldLock(const std::string& path);
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { Release(); }
  void Release();
};

struct ToolRun {
  int exit_code = -1;  // -1 when the tool could not run or died from a signal
  std::string out;
  std::string err;
};

// Runs build/host/korvan-patch with the arguments (argv[1] onwards). A run
// that has not ended after a few minutes is killed (exit_code -1): a hang
// fails its test instead of stopping the suite.
ToolRun RunPatchTool(const std::vector<std::string>& args);

// The same, started in the background; its standard error can be read while
// it runs, and FinishPatchTool waits for it as RunPatchTool does.
struct RunningTool {
  int pid = -1;
  std::string out_path;
  std::string err_path;
};
RunningTool StartPatchTool(const std::vector<std::string>& args);
ToolRun FinishPatchTool(RunningTool* tool);
// Waits (a generous bound, against hangs only) until the tool's standard
// error holds text; false if it ended or the bound passed first.
bool WaitForToolError(const RunningTool& tool, const std::string& text);

// The development key pair in tests/keys.
std::string TestSecretKeyPath();
// The development release key pair in tests/keys: it signs the release
// records of the test servers.
std::string TestReleaseKeyPath();
std::string TestReleasePublicPath();
inline constexpr const char* kTestPublicKeyHex =
    "46380eeaf67b73d0a8d46ceb1319214543aec9b5590412e9b924834970da0190";
