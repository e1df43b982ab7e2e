// A patch made by korvan-patch is one the launcher's own code accepts, and
// verify notices when it is damaged afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/tool_harness.h"
#include "update/content_hash.h"
#include "update/entry_object.h"
#include "update/manifest.h"
#include "update/signature.h"

namespace {

using Tree = std::vector<std::pair<std::string, std::string>>;

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return bytes;
}

// Listed here in the order the manifest must list them: plain byte order of
// the whole path, so "a-b" < "a.txt" < "a/x" although a folder walk meets
// the folder "a" before the file "a.txt".
const Tree& GameTree() {
  static const Tree tree = {
      {"B.TXT", "upper case sorts first\n"},
      {"Korvan.exe", "MZ pretend executable"},
      {"a-b", "dash"},
      {"a.txt", "alpha\n"},
      {"a/x", "nested below a"},
      {"data/maps/deep/level 1.map", Pattern(300000)},
      {"empty.dat", ""},
      {"launcher/news.txt", "KORVAN-NEWS 1\n[card]\ntitle=Hello\n"},
      {"my folder/file with spaces.txt", "spaces inside"},
  };
  return tree;
}

void WriteTree(const std::string& root, const Tree& tree) {
  for (const auto& [path, bytes] : tree) ASSERT_TRUE(PutFile(root + "/" + path, bytes)) << path;
}

std::string Manifest(const std::string& patch) {
  std::string text;
  GetFile(patch + "/manifest.txt", &text);
  return text;
}

}  // namespace

// The layout for caches beside the plain one: entry.txt naming this very
// manifest and signature, and objects/<sha256> for them and every file, each
// a hard link of its plain name. Returns the names it adds to the listing.
std::vector<std::string> CheckObjectLayout(const std::string& patch) {
  std::vector<std::string> names = {"entry.txt", "objects"};
  std::string signature;
  EXPECT_TRUE(GetFile(patch + "/manifest.sig", &signature));
  const std::string manifest = Manifest(patch);
  std::string entry_text;
  EXPECT_TRUE(GetFile(patch + "/entry.txt", &entry_text));
  PatchEntry entry;
  EXPECT_TRUE(ParseEntryObject(entry_text, &entry)) << entry_text;
  EXPECT_EQ(entry.manifest.hash, Sha256Hex(manifest));
  EXPECT_EQ(entry.manifest.size, manifest.size());
  EXPECT_EQ(entry.signature.hash, Sha256Hex(signature));
  EXPECT_EQ(entry.signature.size, signature.size());
  PatchManifest parsed;
  EXPECT_TRUE(ParseManifest(manifest, &parsed));
  std::vector<std::pair<std::string, std::string>> plain = {
      {"manifest.txt", entry.manifest.hash}, {"manifest.sig", entry.signature.hash}};
  for (const ManifestEntry& listed : parsed.entries) plain.push_back({"files/" + listed.path, listed.hash});
  for (const auto& [name, hash] : plain) {
    struct stat a, b;
    EXPECT_EQ(stat((patch + "/" + name).c_str(), &a), 0) << name;
    EXPECT_EQ(stat((patch + "/objects/" + hash).c_str(), &b), 0) << name;
    EXPECT_EQ(a.st_ino, b.st_ino) << name << " is not linked as objects/" << hash;
    names.push_back("objects/" + hash);
  }
  return names;
}

TEST(PatchToolRoundTrip, LauncherAcceptsWhatIsPublishedAndVerifyNamesADamagedFile) {
  HostTempDir dir;
  WriteTree(dir / "game", GameTree());

  const ToolRun keygen = RunPatchTool({"keygen", "--out", dir / "keys"});
  ASSERT_EQ(keygen.exit_code, 0) << keygen.err;
  ASSERT_EQ(keygen.out.size(), 65u) << keygen.out;
  const std::string public_hex = keygen.out.substr(0, 64);
  EXPECT_EQ(keygen.out.back(), '\n');
  std::string public_file;
  ASSERT_TRUE(GetFile(dir / "keys/patch_key.public", &public_file));
  EXPECT_EQ(public_file, keygen.out);
  struct stat secret_info;
  ASSERT_EQ(stat((dir / "keys/patch_key.secret").c_str(), &secret_info), 0);
  EXPECT_EQ(secret_info.st_mode & 0777, 0600u);
  std::string secret;
  ASSERT_TRUE(GetFile(dir / "keys/patch_key.secret", &secret));
  ASSERT_EQ(secret.size(), 129u);

  // The folders above PATCH_DIR are made as needed.
  const ToolRun publish = RunPatchTool({"publish", dir / "game", dir / "www/patch", "--key",
                                        dir / "keys/patch_key.secret", "--version",
                                        "2026.12.12-001"});
  ASSERT_EQ(publish.exit_code, 0) << publish.err;

  // The secret never reaches a terminal or a log: its first 64 digits (the
  // seed) appear nowhere; the last 64 are the public key, printed on purpose.
  for (const ToolRun* run : {&keygen, &publish}) {
    EXPECT_EQ((run->out + run->err).find(secret.substr(0, 64)), std::string::npos);
    EXPECT_EQ((run->out + run->err).find(secret.substr(0, 128)), std::string::npos);
  }

  // Exactly the patch, and no staging folder left beside it.
  std::vector<std::string> expected_listing = {"files"};
  for (const auto& [path, bytes] : GameTree()) {
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      expected_listing.push_back("files/" + path.substr(0, slash));
    }
    expected_listing.push_back("files/" + path);
  }
  expected_listing.push_back("manifest.sig");
  expected_listing.push_back("manifest.txt");
  for (const std::string& name : CheckObjectLayout(dir / "www/patch")) expected_listing.push_back(name);
  std::sort(expected_listing.begin(), expected_listing.end());
  expected_listing.erase(std::unique(expected_listing.begin(), expected_listing.end()),
                         expected_listing.end());
  EXPECT_EQ(ListTree(dir / "www/patch"), expected_listing);
  std::vector<std::string> top;
  for (const std::string& entry : ListTree(dir.path)) {
    if (entry.find('/') == std::string::npos) top.push_back(entry);
  }
  EXPECT_EQ(top, (std::vector<std::string>{"game", "keys", "www"}));
  EXPECT_EQ(ListTree(dir / "www").front(), "patch");

  const std::string manifest = Manifest(dir / "www/patch");
  std::string signature;
  ASSERT_TRUE(GetFile(dir / "www/patch/manifest.sig", &signature));
  ASSERT_EQ(signature.size(), 129u);
  EXPECT_EQ(signature.back(), '\n');
  EXPECT_TRUE(IsLowerHexDigest(signature.substr(0, 64)) && IsLowerHexDigest(signature.substr(64, 64)));
  EXPECT_TRUE(VerifyManifestSignatureWithKey(manifest, signature, public_hex));
  EXPECT_FALSE(VerifyManifestSignatureWithKey(manifest, signature, kTestPublicKeyHex));
  EXPECT_EQ(manifest.find('\r'), std::string::npos);

  PatchManifest parsed;
  ASSERT_TRUE(ParseManifest(manifest, &parsed));
  EXPECT_EQ(parsed.version, "2026.12.12-001");
  ASSERT_EQ(parsed.entries.size(), GameTree().size());
  for (size_t i = 0; i < GameTree().size(); ++i) {
    const auto& [path, bytes] = GameTree()[i];
    EXPECT_EQ(parsed.entries[i].path, path);
    EXPECT_EQ(parsed.entries[i].size, bytes.size()) << path;
    EXPECT_EQ(parsed.entries[i].hash, Sha256Hex(bytes)) << path;
    std::string copy;
    ASSERT_TRUE(GetFile(dir / "www/patch/files/" + path, &copy)) << path;
    EXPECT_EQ(copy, bytes) << path;
  }

  const ToolRun verify = RunPatchTool({"verify", dir / "www/patch", "--public-key", public_hex});
  EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;

  // One changed byte, same size: only the digest can tell.
  std::string damaged = GameTree()[5].second;
  damaged[123456] ^= 0x01;
  ASSERT_TRUE(PutFile(dir / "www/patch/files/data/maps/deep/level 1.map", damaged));
  const ToolRun after = RunPatchTool({"verify", dir / "www/patch", "--public-key", public_hex});
  EXPECT_EQ(after.exit_code, 1);
  EXPECT_NE(after.out.find("files/data/maps/deep/level 1.map\" has SHA-256"), std::string::npos)
      << after.out;
  EXPECT_NE(after.out.find("1 problem(s)"), std::string::npos) << after.out;
}

TEST(PatchToolRoundTrip, ReplaceSwapsTheWholePatchAndOnlyWhenAsked) {
  HostTempDir dir;
  WriteTree(dir / "v1", {{"keep.txt", "same"}, {"old/gone.bin", "removed in v2"}});
  WriteTree(dir / "v2", {{"keep.txt", "same"}, {"new.bin", "added in v2"}});
  const std::string key = TestSecretKeyPath();

  // An existing empty folder is simply filled.
  ASSERT_EQ(mkdir((dir / "patch").c_str(), 0755), 0);
  ToolRun run = RunPatchTool({"publish", dir / "v1", dir / "patch", "--key", key, "--version", "1"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string v1_manifest = Manifest(dir / "patch");

  run = RunPatchTool({"publish", dir / "v2", dir / "patch", "--key", key, "--version", "2"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("--replace"), std::string::npos) << run.err;
  EXPECT_EQ(Manifest(dir / "patch"), v1_manifest);

  run = RunPatchTool({"publish", dir / "v2", dir / "patch/", "--key", key, "--version", "2",
                      "--replace"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> expected = {"files", "files/keep.txt", "files/new.bin", "manifest.sig",
                                       "manifest.txt"};
  for (const std::string& name : CheckObjectLayout(dir / "patch")) expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListTree(dir / "patch"), expected);
  PatchManifest parsed;
  ASSERT_TRUE(ParseManifest(Manifest(dir / "patch"), &parsed));
  EXPECT_EQ(parsed.version, "2");
  std::vector<std::string> top;
  for (const std::string& entry : ListTree(dir.path)) {
    if (entry.find('/') == std::string::npos) top.push_back(entry);
  }
  // No working folder is left; the lock file the replace took turns by stays,
  // as the release commands' does.
  EXPECT_EQ(top, (std::vector<std::string>{".patch.lock", "patch", "v1", "v2"}));

  run = RunPatchTool({"verify", dir / "patch", "--public-key", kTestPublicKeyHex});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("version \"2\""), std::string::npos) << run.out;
}

// The launcher takes at most 4 MiB of manifest: every publish tells how much
// of that the patch uses, and near the limit how many more such files fit.
TEST(PatchToolRoundTrip, PublishTellsHowCloseTheManifestIsToTheLauncherLimit) {
  struct Case {
    const char* name;
    int files;
    bool near;
  };
  // Each file line takes 5 + 64 + 1 + 1 + 1 + 228 + 1 = 301 bytes.
  const std::string folder(100, 'd');
  const std::string stem(121, 'f');
  for (const Case& c : {Case{"small", 3, false}, Case{"near the limit", 11500, true}}) {
    SCOPED_TRACE(c.name);
    HostTempDir dir;
    for (int i = 0; i < c.files; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "%06d", i);
      ASSERT_TRUE(PutFile(dir / "game/" + folder + "/" + stem + number, ""));
    }
    const ToolRun run = RunPatchTool({"publish", dir / "game", dir / "patch", "--key", TestSecretKeyPath()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string manifest;
    ASSERT_TRUE(GetFile(dir / "patch/manifest.txt", &manifest));
    const double share = 100.0 * static_cast<double>(manifest.size()) / 4194304;
    char expected[96];
    std::snprintf(expected, sizeof expected, "(manifest %zu bytes, %.0f %% of the 4194304 the launcher accepts",
                  manifest.size(), share);
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    const size_t note = run.err.find("near the launcher's limit: about ");
    ASSERT_EQ(note != std::string::npos, c.near) << run.err;
    if (!c.near) continue;
    const long more = std::atol(run.err.c_str() + note + std::strlen("near the launcher's limit: about "));
    const long fit = static_cast<long>((4194304 - manifest.size()) / 301);
    EXPECT_LE(std::labs(more - fit), 1) << run.err;
  }
}
