// The launchers a patch would ship and the files that belong to each player:
// publish refuses them with nothing written and says why, verify reports
// them, and --allow-development lets exactly the test setups through.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/tool_harness.h"
#include "support/fake_executable.h"
#include "support/test_key.h"

namespace {

const std::string kPublicUrl = "https://patch.example.com/korvan/patch/";
// Must differ from both the development key and the key keygen makes, or the "another key" cases
// would match their signer.
const std::string kThirdKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const char* const kOperatorKey = "@operator";  // stands for the key the test makes with keygen

// One file that publish must refuse. With a launcher_key the test builds a launcher from that key
// and url; without one it writes `bytes` as they are. The signer decides which secret key publish
// gets.
struct RefusalCase {
  const char* what;
  std::string path;
  std::string launcher_key;  // empty: the file's bytes are `bytes`, not a launcher
  std::string url;
  std::string bytes;
  std::string signer;  // kOperatorKey or the development key's file
  const char* message;
  // Whether the same publish must succeed once --allow-development is added.
  bool allowed_for_development;
};

// The table is built without knowing the operator's key, so it holds the placeholder, which
// Fixture turns into real digits or a path. The development key's secret is passed in as a path.
std::vector<RefusalCase> Cases(const std::string& dev_secret) {
  const std::string op = kOperatorKey;
  const std::string dev = kTestPublicKeyHex;
  // A well-formed executable with sections but no build record, so it gets past the executable
  // check and fails at the record.
  const std::string no_record = FakeExecutable({{".text", "code"}, {".rsrc", "icon"}});
  // The first two cases use the same launcher and differ in the signer: under the operator's key
  // it is a mismatch that no option lets through, under the development key it is a test setup
  // that --allow-development accepts.
  return {
      {"development-key launcher, operator's patch", "KorvanLauncher.exe", dev, kPublicUrl, "", op,
       "trusts another key than the one signing this patch", false},
      {"development-key launcher, test patch", "KorvanLauncher.exe", dev, kPublicUrl, "",
       dev_secret, "trusts the development key", true},
      {"third-key launcher", "KorvanLauncher.exe", kThirdKey, kPublicUrl, "", op,
       "trusts another key", false},
      {"third-key launcher in another case and folder", "old/korvanlauncher.EXE", kThirdKey,
       kPublicUrl, "", op, "trusts another key", false},
      {"launcher without a record", "KorvanLauncher.exe", "", "", no_record, op,
       "carries no build record", false},
      {"not an executable at all", "KORVANLAUNCHER.exe", "", "", "#!/bin/sh\n", op,
       "is not a Windows executable", false},
      {"loopback URL", "KorvanLauncher.exe", op, "http://127.0.0.1:8477/patch/", "", op,
       "a loopback address", true},
      {"loopback name", "KorvanLauncher.exe", op, "http://localhost:8000/patch/", "", op,
       "a loopback name", true},
      {"private network URL", "KorvanLauncher.exe", op, "https://192.168.1.20/patch/", "", op,
       "a private network address", true},
      {"run log", "config/launcher_log.txt", "", "", "log", op, "the launcher's run log", false},
      {"hash cache", "config/launcher_cache.txt", "", "", "cache", op, "hash cache", false},
      {"language choice", "config/launcher_lang.txt", "", "", "en", op, "language choice", false},
      {"kept manifest", "config/launcher_manifest.txt", "", "", "KORVAN-PATCH 1\n", op,
       "last manifest it verified", false},
      {"release state", "config/launcher_release.txt", "", "", "KORVAN-TRUST 1\r\n", op,
       "newest release it accepted", false},
      {"game configuration in another case", "Config/Valdor.CFG", "", "", "WIDTH=800", op,
       "the game's configuration file", false},
      {"game locale", "config/locale.cfg", "", "", "pt", op, "the game's locale file", false},
      {"half-written configuration", "config/valdor.cfg.tmp", "", "", "W", op,
       "a half-written copy of the game's configuration", false},
      {"launcher backup", "KorvanLauncher.exe.old", "", "", "MZ old", op,
       "\".old\" file beside the launcher", false},
      {"partial download", "pack/data.pck.korpart", "", "", "half", op, "\".korpart\"", false},
      {"kept chunk list", "config/launcher_chunks/" + std::string(64, 'a'), "", "", "KORVAN-CHUNKS 1\n", op,
       "chunk lists of the player's installed files", false},
  };
}

// Holds a fresh operator key pair for one test and turns the table's placeholder into it.
struct Fixture {
  HostTempDir dir;
  std::string operator_hex;
  Fixture() {
    const ToolRun keygen = RunPatchTool({"keygen", "--out", dir / "keys"});
    // keygen prints the public key first, as 64 hex digits. If it printed nothing, operator_hex
    // stays empty, which the size check in the first test catches.
    operator_hex = keygen.out.substr(0, 64);
  }
  std::string Key(const std::string& key) const { return key == kOperatorKey ? operator_hex : key; }
  // Maps the placeholder to the secret file keygen wrote; any other signer is already a path.
  std::string SecretFor(const std::string& signer) const {
    return signer == kOperatorKey ? dir / "keys/patch_key.secret" : signer;
  }
};

// Compares the last path component without regard to case: "old/korvanlauncher.EXE" counts as a
// launcher, while "KorvanLauncher.exe.old" doesn't and is expected to be refused as a player's
// file.
bool HasLauncherName(std::string path) {
  for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t slash = path.rfind('/');
  return path.substr(slash == std::string::npos ? 0 : slash + 1) == "korvanlauncher.exe";
}

TEST(PatchToolLauncherChecks, EachRefusalWritesNothingAndOnlyTestSetupsPassForDevelopment) {
  Fixture f;
  ASSERT_EQ(f.operator_hex.size(), 64u);
  for (const RefusalCase& c : Cases(TestSecretKeyPath())) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so the tree comparison sees nothing from the case before.
    HostTempDir work;
    const std::string game = work / "game";
    ASSERT_TRUE(PutFile(game + "/Korvan.exe", "the game"));
    const std::string bytes =
        c.launcher_key.empty() ? c.bytes : FakeLauncher(f.Key(c.launcher_key), c.url);
    ASSERT_TRUE(PutFile(game + "/" + c.path, bytes));
    // Taken after the input files are in place, so any difference later was made by publish.
    const std::vector<std::string> before = ListTree(work.path);

    const std::string secret = f.SecretFor(c.signer);
    ToolRun run = RunPatchTool({"publish", game, work / "www/patch", "--key", secret});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The path is expected in the spelling it has on disk, even where the match ignored case.
    EXPECT_NE(run.err.find("\"" + c.path + "\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    // A refused launcher is explained by its keys, a refused player file by whom it belongs to, so
    // the two kinds need different checks.
    if (HasLauncherName(c.path)) {
      // Both keys are named: the launcher's (when it has a record) and the signer's.
      if (!c.launcher_key.empty()) {
        EXPECT_NE(run.err.find("launcher's key " + f.Key(c.launcher_key)), std::string::npos);
      }
      const std::string signer_hex = c.signer == kOperatorKey ? f.operator_hex : kTestPublicKeyHex;
      EXPECT_NE(run.err.find("signing key " + signer_hex), std::string::npos) << run.err;
    } else {
      EXPECT_NE(run.err.find("belongs to each player"), std::string::npos) << run.err;
    }
    EXPECT_EQ(ListTree(work.path), before);

    // The same folders serve again, which works because the first run left nothing behind.
    run =
        RunPatchTool({"publish", game, work / "www/patch", "--key", secret, "--allow-development"});
    if (c.allowed_for_development) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      // Even when allowed, the launcher is announced with its key and URL, so the operator can see
      // what is being shipped.
      EXPECT_NE(run.err.find("shipping launcher \"" + c.path + "\": key " + f.Key(c.launcher_key) +
                             ", url \"" + c.url + "\""),
                std::string::npos)
          << run.err;
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      // The option must not weaken the other refusals: same message, and still nothing written.
      EXPECT_EQ(ListTree(work.path), before);
    }
  }
}

TEST(PatchToolLauncherChecks, OperatorsReleaseLauncherIsShippedAndVerifyJudgesItTheSameWay) {
  Fixture f;
  const std::string game = f.dir / "game";
  ASSERT_TRUE(PutFile(game + "/KorvanLauncher.exe", FakeLauncher(f.operator_hex, kPublicUrl)));
  // Two near misses that must pass: a file in config/ that isn't one of the player's, and a folder
  // ending in ".old" where the refusal is for a file beside the launcher.
  ASSERT_TRUE(PutFile(game + "/config/defaults.ini", "shipped with the game"));
  ASSERT_TRUE(PutFile(game + "/backup.old/readme.txt", "not beside the launcher"));
  ToolRun run =
      RunPatchTool({"publish", game, f.dir / "patch", "--key", f.SecretFor(kOperatorKey)});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("shipping launcher \"KorvanLauncher.exe\": key " + f.operator_hex +
                         ", url \"" + kPublicUrl + "\""),
            std::string::npos)
      << run.err;

  // verify judges the launcher against the key given on its command line, so the same patch passes
  // with the operator's key and fails with another. Its findings go to standard output, while
  // publish reports on standard error.
  run = RunPatchTool({"verify", f.dir / "patch", "--public-key", f.operator_hex});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  run = RunPatchTool({"verify", f.dir / "patch", "--public-key", kThirdKey});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("problem: \"KorvanLauncher.exe\" trusts another key"), std::string::npos)
      << run.out;
}

TEST(PatchToolLauncherChecks, VerifyReportsTestLaunchersUnlessAllowedForDevelopment) {
  Fixture f;
  const std::string game = f.dir / "game";
  // This launcher has two faults at once, the development key and a loopback URL, and verify must
  // report both instead of stopping at the first.
  ASSERT_TRUE(PutFile(game + "/KorvanLauncher.exe",
                      FakeLauncher(kTestPublicKeyHex, "http://127.0.0.1:8477/patch/")));
  // The flag is needed just to create the patch, since publish would refuse this launcher too.
  ASSERT_EQ(RunPatchTool({"publish", game, f.dir / "patch", "--key", TestSecretKeyPath(),
                          "--allow-development"})
                .exit_code,
            0);
  ToolRun run = RunPatchTool({"verify", f.dir / "patch", "--public-key", kTestPublicKeyHex});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("trusts the development key"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("a loopback address"), std::string::npos) << run.out;
  run = RunPatchTool(
      {"verify", f.dir / "patch", "--public-key", kTestPublicKeyHex, "--allow-development"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
}

TEST(PatchToolLauncherChecks, OnlyAddressesOnThePublicInternetPassWithoutDevelopment) {
  Fixture f;
  const struct {
    const char* url;
    const char* reason;  // empty: public
  } cases[] = {
      {"https://patch.example.com/patch/", ""},
      {"https://cdn.korvan-online.net:8443/game/patch/", ""},
      {"http://203.0.114.9/patch/", ""},
      {"https://[2a00:1450:4001::1]/patch/", ""},
      {"http://127.0.0.2:80/patch/", "a loopback address"},
      {"http://LOCALHOST./patch/", "a loopback name"},
      {"http://game.localhost/patch/", "a loopback name"},
      {"http://0.0.0.0/patch/", "an unspecified address"},
      {"http://10.1.2.3/patch/", "a private network address"},
      {"http://172.20.0.1/patch/", "a private network address"},
      {"http://169.254.1.1/patch/", "a link-local address"},
      {"http://100.100.0.1/patch/", "carrier-grade NAT"},
      {"http://[::1]:8080/patch/", "a loopback address"},
      {"http://[fd12::5]/patch/", "unique local"},
      {"http://[fe80::1%25eth0]/patch/", "a link-local address"},
      {"http://[::ffff:192.168.0.1]/patch/", "a private network address"},
      {"http://user@127.0.0.1/patch/", "a loopback address"},
      {"http://patchserver/patch/", "a single-label name"},
      {"http://patch.lan/patch/", "reserved for local networks"},
      {"http://nas.home.arpa/patch/", "reserved for local networks"},
      {"http://2130706433/patch/", "a numeric address in an unusual form"},
      {"http://127.1/patch/", "a numeric address in an unusual form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Each URL gets its own folder, while the operator key is made once and shared, so the URL is
    // the one thing that varies.
    HostTempDir dir;
    ASSERT_TRUE(PutFile(dir / "game/KorvanLauncher.exe", FakeLauncher(f.operator_hex, c.url)));
    const ToolRun run =
        RunPatchTool({"publish", dir / "game", dir / "patch", "--key", f.SecretFor(kOperatorKey)});
    // An empty reason means publish must succeed without --allow-development.
    if (*c.reason == '\0') {
      EXPECT_EQ(run.exit_code, 0) << run.err;
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
  }
}

}  // namespace
