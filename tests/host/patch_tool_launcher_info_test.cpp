// korvan-patch launcher-info: the two lines scripts take apart, or a clear
// refusal for a file that is not a launcher with a build record.
#include <gtest/gtest.h>

#include <string>

#include "host/tool_harness.h"
#include "support/fake_executable.h"

namespace {

const std::string kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST(PatchToolLauncherInfo, PrintsExactlyTheKeyAndUrlLines) {
  HostTempDir dir;
  ASSERT_TRUE(
      PutFile(dir / "KorvanLauncher.exe", FakeLauncher(kKey, "https://patch.example.com/patch/")));
  const ToolRun run = RunPatchTool({"launcher-info", dir / "KorvanLauncher.exe"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Compares the whole output, so an extra line, a different order or a missing final newline
  // fails the test.
  EXPECT_EQ(run.out, "key: " + kKey + "\nurl: https://patch.example.com/patch/\n");
  EXPECT_EQ(run.err, "");
}

TEST(PatchToolLauncherInfo, FileWithoutARecordIsRefusedByName) {
  HostTempDir dir;
  ASSERT_TRUE(PutFile(dir / "plain.exe", FakeExecutable({{".text", "code"}})));
  ASSERT_TRUE(PutFile(dir / "notes.txt", "not a program"));
  // Exit code 1 stands for a file that can't be used, 2 for a wrong command line. The folder case
  // checks that a path which exists but isn't a file gets its own message.
  const struct {
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  } cases[] = {
      {{"launcher-info", dir / "plain.exe"}, 1, "plain.exe\" carries no build record"},
      {{"launcher-info", dir / "notes.txt"}, 1, "notes.txt\" is not a Windows executable"},
      {{"launcher-info", dir / "missing.exe"}, 1, "cannot open"},
      {{"launcher-info", dir.path}, 1, "is not a regular file"},
      {{"launcher-info"}, 2, "needs exactly one FILE"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunPatchTool(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.message;
    // Nothing may reach standard output on a refusal, or a script reading the two lines could take
    // the message for a key.
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
