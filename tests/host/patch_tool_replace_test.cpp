// publish --replace takes turns with the other commands that replace what
// is served at a path, and never exits 0 over another publish's work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tool_harness.h"

namespace {

std::vector<std::string> PublishArgs(const HostTempDir& dir, const std::string& version, bool replace) {
  std::vector<std::string> args = {"publish", dir / ("game-" + version), dir / "www/patch", "--key",
                                   TestSecretKeyPath(), "--version", version};
  if (replace) args.push_back("--replace");
  return args;
}

std::string ServedVersion(const HostTempDir& dir) {
  std::string manifest;
  GetFile(dir / "www/patch/manifest.txt", &manifest);
  const size_t at = manifest.find("version ");
  return at == std::string::npos ? std::string() : manifest.substr(at + 8, manifest.find('\n', at) - at - 8);
}

void MakeGames(const HostTempDir& dir) {
  for (const char* version : {"one", "two", "three"}) {
    ASSERT_TRUE(PutFile(dir / (std::string("game-") + version) + "/data.txt", std::string("release ") + version));
  }
}

}  // namespace

TEST(PatchToolReplace, TwoReplacesAtOnceNeverBothSucceed) {
  HostTempDir dir;
  MakeGames(dir);
  ASSERT_EQ(RunPatchTool(PublishArgs(dir, "one", false)).exit_code, 0);
  HeldLock held(dir / "www/.patch.lock");
  ASSERT_GE(held.fd, 0);
  RunningTool two = StartPatchTool(PublishArgs(dir, "two", true));
  RunningTool three = StartPatchTool(PublishArgs(dir, "three", true));
  ASSERT_TRUE(WaitForToolError(two, "waiting up to 600 s") && WaitForToolError(three, "waiting up to 600 s"));
  held.Release();
  const ToolRun second = FinishPatchTool(&two);
  const ToolRun third = FinishPatchTool(&three);
  EXPECT_EQ((second.exit_code == 0) + (third.exit_code == 0), 1) << second.err << third.err;
  const ToolRun& lost = second.exit_code == 0 ? third : second;
  EXPECT_EQ(lost.exit_code, 1) << lost.err;
  EXPECT_NE(lost.err.find("was replaced by another command since this publish started"), std::string::npos)
      << lost.err;
  EXPECT_NE(lost.err.find("nothing was published"), std::string::npos) << lost.err;
  EXPECT_EQ(ServedVersion(dir), second.exit_code == 0 ? "two" : "three");
  EXPECT_EQ(RunPatchTool({"verify", dir / "www/patch", "--public-key", kTestPublicKeyHex}).exit_code, 0);
  // Nothing of the loser is left beside the patch.
  for (const std::string& entry : ListTree(dir / "www")) {
    EXPECT_EQ(entry.find(".patch.staging-"), std::string::npos) << entry;
    EXPECT_EQ(entry.find(".patch.old-"), std::string::npos) << entry;
  }
}

TEST(PatchToolReplace, APatchPublishedWhileAReplaceWaitedIsNotReplaced) {
  // The replace was asked for when nothing was there; a plain publish then
  // put a patch there, which the replace must not undo.
  HostTempDir dir;
  MakeGames(dir);
  ASSERT_TRUE(PutFile(dir / "www/readme.txt", "the served folder"));
  HeldLock held(dir / "www/.patch.lock");
  ASSERT_GE(held.fd, 0);
  RunningTool waiting = StartPatchTool(PublishArgs(dir, "two", true));
  ASSERT_TRUE(WaitForToolError(waiting, "is busy"));
  ASSERT_EQ(RunPatchTool(PublishArgs(dir, "one", false)).exit_code, 0);
  held.Release();
  const ToolRun run = FinishPatchTool(&waiting);
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find("was replaced by another command since this publish started"), std::string::npos)
      << run.err;
  EXPECT_EQ(ServedVersion(dir), "one");

  // Asked again, now that the operator has seen what is there, it replaces it.
  const ToolRun again = RunPatchTool(PublishArgs(dir, "two", true));
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(ServedVersion(dir), "two");
}
