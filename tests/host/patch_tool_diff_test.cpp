// korvan-patch diff and publish --against: what a player who is up to date
// with one patch downloads to reach the next.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/tool_harness.h"

namespace {

using Tree = std::map<std::string, std::string>;

// Writes tree to "game-" + name and publishes it to the folder name with version "v-" + name; the
// expected "v-old" and "v-new" come from there. The game folder is kept, and tests publish it a
// second time under another name or with changed files.
bool PublishTree(const HostTempDir& dir, const std::string& name, const Tree& tree,
                 const std::vector<std::string>& extra = {}) {
  const std::string game = dir / ("game-" + name);
  for (const auto& [path, bytes] : tree) {
    if (!PutFile(game + "/" + path, bytes)) return false;
  }
  std::vector<std::string> args = {"publish",           game,        dir / name, "--key",
                                   TestSecretKeyPath(), "--version", "v-" + name};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunPatchTool(args).exit_code == 0;
}

// Two file trees, path to content, and what diff has to print about the step from the first to the
// second.
struct DiffCase {
  const char* what;
  Tree old_tree;
  Tree new_tree;
  std::vector<const char*> lines;  // each must appear as a whole line of the output
};

// In the first row d/e.txt is new with 4 bytes and b.txt changes with 2, so the download is 2
// files and 6 bytes; c.txt is dropped and its 3 bytes count apart. b.txt keeps its size, so the
// change must be found by content. In the rename rows the file counts as new by its exact path,
// yet costs a download only if its bytes differ, since Windows ignores letter case.
const DiffCase kDiffCases[] = {
    {"new, changed, dropped and unchanged files",
     {{"a.txt", "1"}, {"b.txt", "22"}, {"c.txt", "333"}},
     {{"a.txt", "1"}, {"b.txt", "2x"}, {"d/e.txt", "4444"}},
     {"from version \"v-old\" to version \"v-new\"", "new files: 1, 4 bytes", "  \"d/e.txt\"  4",
      "changed files: 1, 2 bytes; before: 2 bytes", "  \"b.txt\"  2 -> 2",
      "no longer listed: 1, 3 bytes; these stay on players' disks (the launcher never deletes "
      "files)",
      "  \"c.txt\"  3", "unchanged files: 1, 1 bytes",
      "a player up to date with the old patch downloads 2 file(s), 6 bytes"}},
    {"the same files",
     {{"a.txt", "same"}},
     {{"a.txt", "same"}},
     {"new files: 0, 0 bytes", "changed files: 0, 0 bytes; before: 0 bytes",
      "a player up to date with the old patch downloads 0 file(s), 0 bytes"}},
    {"sizes over a KiB are also shown in units",
     {{"pack.bin", std::string(3000, 'a')}},
     {{"pack.bin", std::string(5000, 'b')}},
     {"  \"pack.bin\"  3000 -> 5000",
      "a player up to date with the old patch downloads 1 file(s), 5000 bytes (4.88 KiB)"}},
    {"a rename in letter case only downloads nothing on Windows",
     {{"Data/x.bin", "abc"}},
     {{"data/x.bin", "abc"}},
     {"new files: 1, 3 bytes",
      "no longer listed: 1, 3 bytes; these stay on players' disks (the "
      "launcher never deletes files)",
      "a player up to date with the old patch downloads 0 file(s), 0 bytes"}},
    {"a rename in letter case with new content downloads it",
     {{"Data/x.bin", "abc"}},
     {{"data/x.bin", "abd"}},
     {"a player up to date with the old patch downloads 1 file(s), 3 bytes"}},
};

// The added line end in front lets the first line match too. Matching whole lines matters here: a
// plain search for "changed files: 1" would also succeed inside "unchanged files: 1". A last line
// without a line end is not found.
bool HasLine(const std::string& out, const std::string& line) {
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

TEST(PatchToolDiff, SummarisesWhatAnUpToDatePlayerDownloads) {
  for (const DiffCase& c : kDiffCases) {
    SCOPED_TRACE(c.what);
    HostTempDir dir;
    ASSERT_TRUE(PublishTree(dir, "old", c.old_tree));
    ASSERT_TRUE(PublishTree(dir, "new", c.new_tree));
    const ToolRun diff = RunPatchTool({"diff", dir / "old", dir / "new"});
    ASSERT_EQ(diff.exit_code, 0) << diff.err;
    for (const char* line : c.lines)
      EXPECT_TRUE(HasLine(diff.out, line)) << line << "\n" << diff.out;

    // publish --against prints the same summary once the new patch is in place.
    const ToolRun again =
        RunPatchTool({"publish", dir / "game-new", dir / "again", "--key", TestSecretKeyPath(),
                      "--version", "v-new", "--against", dir / "old"});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    // The whole text is compared, so publish may print nothing but the summary on standard output.
    // The version has to be "v-new" again because the summary names it; the different folder name
    // "again" does not show.
    EXPECT_EQ(again.out, diff.out);
  }
}

// The same folder is both the patch to compare with and the one to replace, so its old manifest
// has to be read before the new patch takes its place. Read afterwards, the patch would be
// compared with itself and show no change.
TEST(PatchToolDiff, AgainstTheFolderBeingReplacedComparesWithItsOldContent) {
  HostTempDir dir;
  ASSERT_TRUE(PublishTree(dir, "patch", {{"a.txt", "old"}}));
  // Replaces the 3 bytes of "old" with 4, which is where the expected "3 -> 4" comes from.
  ASSERT_TRUE(PutFile(dir / "game-patch/a.txt", "new!"));
  const ToolRun run = RunPatchTool({"publish", dir / "game-patch", dir / "patch", "--key",
                                    TestSecretKeyPath(), "--replace", "--against", dir / "patch"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(HasLine(run.out, "  \"a.txt\"  3 -> 4")) << run.out;
}

TEST(PatchToolDiff, RefusesWhatIsNotAPatch) {
  HostTempDir dir;
  ASSERT_TRUE(PublishTree(dir, "good", {{"a.txt", "x"}}));
  // The folder exists and has a manifest.txt, so opening it succeeds and the refusal has to come
  // from reading its content.
  ASSERT_TRUE(PutFile(dir / "bad/manifest.txt", "not a manifest\n"));
  // As in the argument tests, code 2 goes with a missing argument and code 1 with a folder that
  // cannot be used as a patch.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {{"diff", dir / "good", dir / "missing"}, 1, "cannot be opened"},
      {{"diff", dir / "bad", dir / "good"}, 1, "is not a manifest the launcher accepts"},
      {{"diff", dir / "good"}, 2, "diff needs OLD_PATCH and NEW_PATCH"},
      {{"publish", dir / "game-good", dir / "out", "--key", TestSecretKeyPath(), "--against",
        dir / "missing"},
       1,
       "--against"},
  };
  for (const Case& c : cases) {
    // The last argument is enough to tell the rows apart in a failure message. back() needs a row
    // with at least one argument.
    SCOPED_TRACE(c.args.back());
    const ToolRun run = RunPatchTool(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The last row names a good game folder and a good key, and only --against is wrong. That has to
  // be noticed before the output folder is created, not when the summary is due.
  EXPECT_FALSE(PathExists(dir / "out")) << "a refused publish wrote its patch";
}

}  // namespace
