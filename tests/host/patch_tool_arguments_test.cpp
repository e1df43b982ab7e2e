// Bad command lines, bad keys and unusable folders: every one gets a clear
// message and a non-zero exit, and nothing on disk changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/tool_harness.h"

namespace {

// One refused command line and the proof that it was refused. The test at the bottom expands args
// against a new fixture, runs the tool, compares exit_code and looks for message in the error
// output. In this table code 2 goes with faults in the command line itself, and code 1 with keys
// and folders that turn out unusable on disk.
struct ErrorCase {
  const char* what;
  std::vector<std::string> args;  // "@" at the start of an argument means "below the temp root"
  int exit_code;
  // Only a part of the error output has to match, so a row picks words that tell its fault from
  // the others, such as "got 3".
  const char* message;
};

// The one-argument form of the option; the rows with other keys pass "--key" and the path
// separately, so both forms are covered. It has to stay above kErrors, which copies it while the
// file's globals are initialised in order.
const std::string kKey = "--key=@keys/good.secret";

// The "@" names refer to what MakeFixture creates, so a new row may need a new entry there. Names
// such as @nothing, @nowhere and @new are absent from the fixture on purpose. Rows are independent
// of each other and can be reordered.
const ErrorCase kErrors[] = {
    {"no command", {}, 2, "usage: korvan-patch"},
    {"unknown command", {"frobnicate"}, 2, "unknown command \"frobnicate\""},
    {"publish without PATCH_DIR", {"publish", "@game", kKey}, 2, "needs GAME_DIR and PATCH_DIR"},
    {"publish with three folders", {"publish", "@game", "@p", "@q", kKey}, 2, "got 3"},
    {"publish without key", {"publish", "@game", "@patch"}, 2, "needs --key"},
    {"key option without value", {"publish", "@game", "@patch", "--key"}, 2, "needs a value"},
    {"key given twice", {"publish", "@game", "@patch", kKey, kKey}, 2, "given twice"},
    {"unknown option", {"publish", "@game", "@patch", kKey, "--force"}, 2, "unknown option"},
    {"flag with a value", {"publish", "@game", "@patch", kKey, "--replace=yes"}, 2, "takes no value"},
    {"version with a line end", {"publish", "@game", "@patch", kKey, "--version", "1\nfile x"}, 2,
     "line end"},
    {"version not UTF-8", {"publish", "@game", "@patch", kKey, "--version", "v\xff"}, 2, "UTF-8"},
    {"missing key file", {"publish", "@game", "@patch", "--key", "@keys/none"}, 1,
     "cannot be opened"},
    {"short key file", {"publish", "@game", "@patch", "--key", "@keys/short.secret"}, 1,
     "is not a secret key"},
    {"upper-case key file", {"publish", "@game", "@patch", "--key", "@keys/upper.secret"}, 1,
     "is not a secret key"},
    {"damaged key file", {"publish", "@game", "@patch", "--key", "@keys/damaged.secret"}, 1,
     "is damaged"},
    {"key file is a folder", {"publish", "@game", "@patch", "--key", "@keys"}, 1,
     "not a regular file"},
    {"missing GAME_DIR", {"publish", "@nothing", "@patch", kKey}, 1, "cannot open GAME_DIR"},
    {"GAME_DIR is a file", {"publish", "@game/a.txt", "@patch", kKey}, 1, "cannot open GAME_DIR"},
    {"empty GAME_DIR", {"publish", "@empty", "@patch", kKey}, 1, "holds no files"},
    {"PATCH_DIR inside GAME_DIR", {"publish", "@game", "@game/patch", kKey}, 1, "separate folders"},
    {"GAME_DIR inside PATCH_DIR", {"publish", "@full/sub", "@full", kKey, "--replace"}, 1,
     "separate folders"},
    {"PATCH_DIR below a file", {"publish", "@game", "@plain.txt/sub/patch", kKey}, 1,
     "cannot be used"},
    {"PATCH_DIR below a missing \"..\"", {"publish", "@game", "@nowhere/../patch", kKey}, 1,
     "cannot be used"},
    {"refused name with a missing PATCH_DIR parent",
     {"publish", "@badgame", "@new/www/patch", kKey}, 1, "nothing was written"},
    {"PATCH_DIR is a file", {"publish", "@game", "@plain.txt", kKey}, 1, "is not a folder"},
    {"PATCH_DIR is a link", {"publish", "@game", "@current", kKey, "--replace"}, 1,
     "symbolic link"},
    {"PATCH_DIR holds files", {"publish", "@game", "@full", kKey}, 1, "already holds files"},
    {"key inside PATCH_DIR", {"publish", "@game", "@keyed", "--key", "@keyed/k.secret", "--replace"},
     1, "inside PATCH_DIR"},
    {"key inside GAME_DIR", {"publish", "@keygame", "@patch", "--key", "@keygame/k.secret"}, 1,
     "secret key file itself"},
    {"copy of the key in GAME_DIR", {"publish", "@copygame", "@patch", kKey}, 1,
     "copy of the secret key file"},
    {"verify without key", {"verify", "@full"}, 2, "needs --public-key"},
    {"verify with upper-case key",
     {"verify", "@full", "--public-key",
      "46380EEAF67B73D0A8D46CEB1319214543AEC9B5590412E9B924834970DA0190"},
     2, "64 lowercase hex digits"},
    {"verify with short key", {"verify", "@full", "--public-key", "46380e"}, 2,
     "64 lowercase hex digits"},
    {"verify a missing folder", {"verify", "@nothing", "--public-key", kTestPublicKeyHex}, 1,
     "cannot open PATCH_DIR"},
    {"verify two folders", {"verify", "@full", "@game", "--public-key", kTestPublicKeyHex}, 2,
     "exactly one PATCH_DIR"},
    {"keygen without --out", {"keygen"}, 2, "needs --out"},
    {"keygen with an argument", {"keygen", "--out", "@newkeys", "extra"}, 2, "no arguments"},
    {"keygen over an existing key", {"keygen", "--out", "@keys"}, 1, "already exists"},
    {"keygen into a file", {"keygen", "--out", "@plain.txt"}, 1, "is not a folder"},
};

// Replaces the first "@" wherever it stands, not just at the start: "--key=@keys/good.secret"
// becomes "--key=", the temp root, "/keys/good.secret". An argument without "@" comes back as it
// is, and a second "@" would be kept.
std::string Expand(const std::string& arg, const HostTempDir& dir) {
  const size_t at = arg.find('@');
  if (at == std::string::npos) return arg;
  return arg.substr(0, at) + dir.path + "/" + arg.substr(at + 1);
}

// The result of the read is not passed on; the length check in MakeFixture is what stops a key of
// the wrong size.
std::string ReadKeyFile() {
  std::string text;
  GetFile(TestSecretKeyPath(), &text);
  return text;
}

// Builds every file and folder the table expects to find. It returns void because the ASSERT
// macros need that; a failed one marks the test as failed and leaves this function early.
void MakeFixture(const HostTempDir& dir) {
  const std::string key = ReadKeyFile();
  // Two halves of 64 hex digits, secret then public, and a line end: 64 + 64 + 1 = 129. The
  // offsets 127 and 100 below, and the 64 in the leak check of the test, rely on this layout.
  ASSERT_EQ(key.size(), 129u);
  ASSERT_TRUE(PutFile(dir / "keys/good.secret", key));
  // No row names this file. It is there for keygen with "--out @keys", which has to run into an
  // existing key.
  ASSERT_TRUE(PutFile(dir / "keys/patch_key.secret", key));
  // 127 digits and a line end: one digit short, and otherwise like the good key.
  ASSERT_TRUE(PutFile(dir / "keys/short.secret", key.substr(0, 127) + "\n"));
  std::string upper = key;
  // The cast to unsigned char is needed because toupper is undefined for negative char values. The
  // line end passes through unchanged.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(PutFile(dir / "keys/upper.secret", upper));
  std::string damaged = key;
  // The replacement is always a different digit and still a valid one, so length and alphabet stay
  // right and only the mismatch between the halves can give the damage away.
  damaged[100] = damaged[100] == '0' ? '1' : '0';  // a digit of the public half
  ASSERT_TRUE(PutFile(dir / "keys/damaged.secret", damaged));
  ASSERT_TRUE(PutFile(dir / "game/a.txt", "game file"));
  // Made with mkdir because PutFile would leave a file in it, and the row needs a folder without
  // any.
  ASSERT_EQ(mkdir((dir / "empty").c_str(), 0755), 0);
  ASSERT_TRUE(PutFile(dir / "full/manifest.txt", "an older patch"));
  // Lets a row use a GAME_DIR that lies below its PATCH_DIR. That row passes --replace, so the
  // files already in full are not the reason for the refusal.
  ASSERT_TRUE(PutFile(dir / "full/sub/a.txt", "game file inside the patch folder"));
  ASSERT_TRUE(PutFile(dir / "plain.txt", "not a folder"));
  // A link to a real folder. Its row also passes --replace, which leaves the link itself as the
  // thing to refuse.
  ASSERT_EQ(symlink((dir / "full").c_str(), (dir / "current").c_str()), 0);
  ASSERT_TRUE(PutFile(dir / "keyed/k.secret", key));
  ASSERT_TRUE(PutFile(dir / "keygame/k.secret", key));
  // Same bytes as the key under another name and one folder deeper, so comparing paths with --key
  // cannot find it; the content has to be compared.
  ASSERT_TRUE(PutFile(dir / "copygame/backup/key.txt", key));
  // CON is a reserved device name on Windows, even with an extension. The row pairs it with a
  // PATCH_DIR whose parents do not exist, so the snapshot can show that the refusal came before
  // anything was written.
  ASSERT_TRUE(PutFile(dir / "badgame/con.txt", "device"));
}

// Names and contents of everything below root.
std::vector<std::string> Snapshot(const std::string& root) {
  std::vector<std::string> out;
  for (const std::string& entry : ListTree(root)) {
    std::string bytes;
    struct stat info;
    // lstat does not follow links, so "current" is recorded by name with no content instead of as
    // the folder it points to. Entries that are not regular files all end in a bare "=".
    if (lstat((root + "/" + entry).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      GetFile(root + "/" + entry, &bytes);
    }
    // For example "game/a.txt=game file". A file that is added, removed, renamed or rewritten
    // therefore makes two snapshots differ.
    out.push_back(entry + "=" + bytes);
  }
  return out;
}

}  // namespace

TEST(PatchToolArguments, EveryBadArgumentFailsClearlyAndChangesNothing) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.what);
    // A new folder for each row, so that whatever one command line leaves behind cannot affect the
    // next.
    HostTempDir dir;
    MakeFixture(dir);
    // Taken after the fixture is complete and before the tool runs, so a later difference can only
    // come from the run.
    const std::vector<std::string> before = Snapshot(dir.path);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(Expand(arg, dir));

    const ToolRun run = RunPatchTool(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(dir.path), before);
    // A key file's content never shows up in a message, whatever went wrong.
    EXPECT_EQ(run.err.find(ReadKeyFile().substr(0, 64)), std::string::npos);
  }
}

TEST(PatchToolArguments, HelpIsThereForEachCommand) {
  const std::vector<std::vector<std::string>> asks = {
      {"--help"}, {"help"}, {"keygen", "--help"}, {"publish", "-h"}, {"verify", "--help"},
      {"help", "publish"}};
  for (const std::vector<std::string>& ask : asks) {
    const ToolRun run = RunPatchTool(ask);
    EXPECT_EQ(run.exit_code, 0) << ask[0];
    // rfind with position 0 tests for a prefix without searching the rest. Asked-for help goes to
    // standard output with exit code 0, while the "no command" row above expects the usage text on
    // the error output with code 2.
    EXPECT_EQ(run.out.rfind("usage: korvan-patch", 0), 0u) << run.out;
  }
}
