// What korvan-patch verify finds in a patch that was damaged or made by hand
// after publishing: each kind of damage is reported, naming what is wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host/tool_harness.h"
#include "support/test_key.h"
#include "update/content_hash.h"

namespace {

// One row of the damage table. The test publishes a fresh patch, lets damage spoil it, runs verify
// and looks for message in what verify prints.
struct DamageCase {
  const char* what;
  // Gets the folder of the published patch and returns true only when every step of the damage
  // worked, so a failed setup is not mistaken for damage that verify overlooked.
  std::function<bool(const std::string& patch)> damage;
  const char* message;  // must appear in the problem list
};

// Replaces manifest.txt and signs the new text with the development key, so
// that only the manifest's content is at fault.
bool Resign(const std::string& patch, const std::string& manifest) {
  // The key is checked first: if it did not load, the && chain ends before either file is touched.
  // entry.txt and objects/ are left as publish wrote them, so they still describe the former
  // manifest.
  const TestSigningKey key = LoadTestSigningKey();
  return key.loaded && PutFile(patch + "/manifest.txt", manifest) &&
         PutFile(patch + "/manifest.sig", SignHex(key, manifest) + "\n");
}

// Builds a file line whose digest and size fit the bytes: "hello\n" as readme.txt gives "file ",
// 64 hex digits, then " 6 readme.txt".
std::string EntryLine(const std::string& bytes, const std::string& path) {
  return "file " + Sha256Hex(bytes) + " " + std::to_string(bytes.size()) + " " + path + "\n";
}

// The rows count on the tree the test publishes: pack/data.bin with 16 bytes and readme.txt with
// 6. Each runs on its own copy, so their order does not matter.
const DamageCase kDamage[] = {
    {"changed byte",
     [](const std::string& p) { return PutFile(p + "/files/pack/data.bin", "0123456789ABCDEx"); },
     "\"files/pack/data.bin\" has SHA-256"},
    {"truncated file",
     [](const std::string& p) { return PutFile(p + "/files/pack/data.bin", "012"); },
     "\"files/pack/data.bin\" has 3 bytes, the manifest says 16"},
    {"missing file",
     [](const std::string& p) { return unlink((p + "/files/readme.txt").c_str()) == 0; },
     "\"files/readme.txt\" is missing"},
    {"folder instead of file",
     [](const std::string& p) {
       // The file has to go first, because mkdir fails on a name that exists.
       return unlink((p + "/files/readme.txt").c_str()) == 0 &&
              mkdir((p + "/files/readme.txt").c_str(), 0755) == 0;
     },
     "\"files/readme.txt\" is not a regular file"},
    {"manifest changed after signing",
     [](const std::string& p) {
       std::string text;
       // One more newline leaves the listed files as they were but changes the signed bytes, and
       // the old signature stays in place.
       return GetFile(p + "/manifest.txt", &text) && PutFile(p + "/manifest.txt", text + "\n");
     },
     "does not verify manifest.txt"},
    {"signature not hex",
     [](const std::string& p) { return PutFile(p + "/manifest.sig", "not a signature\n"); },
     "manifest.sig is not a signature"},
    {"signature too long for the launcher",
     [](const std::string& p) {
       std::string text;
       // Keeps the 128 right digits and pads them to 1128 bytes, so the length is at fault and not
       // the digits.
       return GetFile(p + "/manifest.sig", &text) &&
              PutFile(p + "/manifest.sig", text.substr(0, 128) + std::string(1000, ' '));
     },
     "at most 1024"},
    {"signature missing",
     [](const std::string& p) { return unlink((p + "/manifest.sig").c_str()) == 0; },
     "manifest.sig cannot be opened"},
    {"CR LF header",
     [](const std::string& p) {
       // The file line is correct and the signature fits the text; the header differs from a good
       // one only by its carriage return.
       return Resign(p, "KORVAN-PATCH 1\r\n" + EntryLine("hello\n", "readme.txt"));
     },
     "the first line must be exactly"},
    {"upper-case digest",
     [](const std::string& p) {
       return Resign(p, "KORVAN-PATCH 1\nversion 1\nfile " + std::string(64, 'A') + " 6 readme.txt\n");
     },
     "line 3 is a file line the launcher refuses"},
    {"no file lines",
     [](const std::string& p) { return Resign(p, "KORVAN-PATCH 1\nversion 1\n"); },
     "lists no files"},
    {"device name made by hand",
     [](const std::string& p) {
       // The file is really there with matching size and digest, which leaves its name as what is
       // wrong with it.
       return PutFile(p + "/files/nul.txt", "x") &&
              Resign(p, "KORVAN-PATCH 1\n" + EntryLine("x", "nul.txt"));
     },
     "reserves for a device"},
    // Links and entries the manifest does not list: a web server follows the
    // links and serves the entries, so a release holds neither.
    {"a listed file as a link to a copy outside the release",
     [](const std::string& p) {
       // The copy holds the same 16 bytes, so size and digest still match when the link is
       // followed; only a look at the link itself can tell.
       return PutFile(p + "/../outside.bin", "0123456789ABCDEF") &&
              unlink((p + "/files/pack/data.bin").c_str()) == 0 &&
              symlink((p + "/../outside.bin").c_str(), (p + "/files/pack/data.bin").c_str()) == 0;
     },
     "\"files/pack/data.bin\" is a symbolic link to"},
    {"an unlisted link to /etc",
     [](const std::string& p) { return symlink("/etc", (p + "/etc").c_str()) == 0; },
     "\"etc\" (a symbolic link to \"/etc\") is not part of a release"},
    {"an unlisted link among the files",
     [](const std::string& p) { return symlink("/etc", (p + "/files/pack/etc").c_str()) == 0; },
     "\"files/pack/etc\" (a symbolic link to \"/etc\") is not listed in the manifest"},
    {"an unlisted file among the files",
     [](const std::string& p) { return PutFile(p + "/files/notes.txt", "x"); },
     "\"files/notes.txt\" (a regular file) is not listed in the manifest"},
    {"a listed folder as a link into another release",
     [](const std::string& p) {
       // A relative link is resolved from the folder that holds it, so from patch/files the target
       // ../../pack is the moved folder beside patch. data.bin stays reachable with its right
       // bytes.
       return rename((p + "/files/pack").c_str(), (p + "/../pack").c_str()) == 0 &&
              symlink("../../pack", (p + "/files/pack").c_str()) == 0;
     },
     "\"files/pack\" is a symbolic link to \"../../pack\" where the manifest needs a real folder"},
    {"a link in objects/",
     [](const std::string& p) {
       // Sixty-four times 'a' has the form of a digest, so the entry is refused for being a link
       // and not for its name.
       return symlink("/etc/passwd", (p + "/objects/" + std::string(64, 'a')).c_str()) == 0;
     },
     "objects/ holds only regular files"},
    {"a name in objects/ that is no digest",
     [](const std::string& p) { return PutFile(p + "/objects/readme.txt", "hello\n"); },
     "is not named by a SHA-256"},
    // Named pipes are refused, not waited on (a hang fails the run).
    {"a named pipe as a listed file",
     [](const std::string& p) {
       // Nothing ever opens the other end, so an ordinary blocking open for reading would wait
       // forever.
       return unlink((p + "/files/readme.txt").c_str()) == 0 &&
              mkfifo((p + "/files/readme.txt").c_str(), 0644) == 0;
     },
     "\"files/readme.txt\" is not a regular file: it is a named pipe"},
    {"a named pipe as manifest.txt",
     [](const std::string& p) {
       return unlink((p + "/manifest.txt").c_str()) == 0 &&
              mkfifo((p + "/manifest.txt").c_str(), 0644) == 0;
     },
     "manifest.txt is not a regular file: it is a named pipe"},
    {"a named pipe as manifest.sig",
     [](const std::string& p) {
       return unlink((p + "/manifest.sig").c_str()) == 0 &&
              mkfifo((p + "/manifest.sig").c_str(), 0644) == 0;
     },
     "manifest.sig is not a regular file: it is a named pipe"},
    {"letter-case twins made by hand",
     [](const std::string& p) {
       // Needs a file system that tells letter case apart, or the second file would overwrite the
       // first. "A.txt" is listed first because 'A' sorts before 'a' in byte order, so the order
       // of the lines is not at fault.
       return PutFile(p + "/files/A.txt", "x") && PutFile(p + "/files/a.txt", "x") &&
              Resign(p, "KORVAN-PATCH 1\n" + EntryLine("x", "A.txt") + EntryLine("x", "a.txt"));
     },
     "differ only in letter case"},
};

}  // namespace

TEST(PatchToolVerify, EachKindOfDamageIsReported) {
  for (const DamageCase& c : kDamage) {
    SCOPED_TRACE(c.what);
    // A new folder for each round keeps one case's damage out of the next.
    HostTempDir dir;
    ASSERT_TRUE(PutFile(dir / "game/pack/data.bin", "0123456789ABCDEF"));
    ASSERT_TRUE(PutFile(dir / "game/readme.txt", "hello\n"));
    ToolRun run = RunPatchTool({"publish", dir / "game", dir / "patch", "--key",
                                TestSecretKeyPath(), "--version", "1"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // A failed ASSERT leaves the whole test, skipping the remaining rows, while the EXPECTs below
    // let the loop go on.
    ASSERT_TRUE(c.damage(dir / "patch"));

    run = RunPatchTool({"verify", dir / "patch", "--public-key", kTestPublicKeyHex});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find("problem: "), std::string::npos) << run.out;
    // Looks for the one message only, so a row may cause further problems: the manifests made by
    // hand, for instance, no longer list pack/data.bin.
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

// Beside what the manifest lists, a release holds its entry object and
// every file again under its SHA-256 (hard links, no second copy): what
// publish writes passes the rule against unlisted entries.
TEST(PatchToolVerify, TheEntryObjectAndDigestNamedCopiesAreAllowed) {
  HostTempDir dir;
  ASSERT_TRUE(PutFile(dir / "game/readme.txt", "hello\n"));
  ToolRun run =
      RunPatchTool({"publish", dir / "game", dir / "patch", "--key", TestSecretKeyPath()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  struct stat plain, object;
  ASSERT_EQ(stat((dir / "patch/files/readme.txt").c_str(), &plain), 0);
  ASSERT_EQ(stat((dir / ("patch/objects/" + Sha256Hex("hello\n"))).c_str(), &object), 0);
  // Equal inode numbers within one file system mean one file under two names, which a second copy
  // with equal bytes would not give.
  EXPECT_EQ(plain.st_ino, object.st_ino);
  // Reuses plain merely to see that entry.txt exists, so it has to come after the inode
  // comparison.
  ASSERT_EQ(stat((dir / "patch/entry.txt").c_str(), &plain), 0);
  run = RunPatchTool({"verify", dir / "patch", "--public-key", kTestPublicKeyHex});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out.find("problem:"), std::string::npos) << run.out;
}

// The patch is left undamaged and verified with the public half of a freshly made key pair, so the
// signature check alone must fail it.
TEST(PatchToolVerify, AnotherKeyIsRefusedEvenWhenEveryFileIsRight) {
  HostTempDir dir;
  ASSERT_TRUE(PutFile(dir / "game/readme.txt", "hello\n"));
  ToolRun run =
      RunPatchTool({"publish", dir / "game", dir / "patch", "--key", TestSecretKeyPath()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  run = RunPatchTool({"keygen", "--out", dir / "other"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // keygen prints the public key as 64 digits and a newline, which substr drops. The argument is
  // built from the keygen output before the assignment overwrites run.
  run = RunPatchTool({"verify", dir / "patch", "--public-key", run.out.substr(0, 64)});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("does not verify manifest.txt"), std::string::npos) << run.out;
}
