// The release key and the release records korvan-patch signs with it:
// keygen --release, publish --release-public, and the record that every
// switch, rollback and refresh puts beside the release it serves. Every
// record must be one the launcher takes, numbered above every record before
// it, and only ever for a release that trusts the key that signs it.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "host/tool_harness.h"
#include "update/content_hash.h"
#include "update/manifest.h"
#include "update/release_record.h"

namespace {

// A file that can't be read comes back as an empty string, so comparing two reads doesn't show
// that either file exists; tests that depend on this check the path as well.
std::string Read(const std::string& path) {
  std::string bytes;
  return GetFile(path, &bytes) ? bytes : std::string();
}

// Without a newline, find gives npos and the whole text is returned, so a key file with or without
// a line end reads the same.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A server tree with its releases and the served link, and a second release
// key beside the test one.
struct Server {
  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order they are declared.
  HostTempDir dir;
  std::string releases = dir / "releases";
  std::string link = dir / "www/patch";
  std::string other_public;  // release_key.public of another release key
  std::string other_secret;

  Server() {
    // Makes the folder for the link but not the link, so each test starts with nothing served.
    mkdir((dir / "www").c_str(), 0755);
    const ToolRun keygen = RunPatchTool({"keygen", "--release", "--out", dir / "other"});
    other_public = dir / "other/release_key.public";
    other_secret = dir / "other/release_key.secret";
    // EXPECT is used because the ASSERT macros return from the function, which a constructor
    // doesn't allow.
    EXPECT_EQ(keygen.exit_code, 0) << keygen.err;
  }

  // Each name gets its own game folder with the name in its one file, so two releases never have
  // the same manifest. Without extra options the release trusts no release key.
  ToolRun Publish(const std::string& name, std::vector<std::string> extra = {}) {
    const std::string game = dir / ("game-" + name);
    PutFile(game + "/readme.txt", "release " + name + "\n");
    std::vector<std::string> args = {"publish", game, releases + "/" + name, "--key", TestSecretKeyPath()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunPatchTool(args);
  }
  ToolRun PublishTrusted(const std::string& name, std::vector<std::string> extra = {}) {
    // The option goes in front, so a test can add others such as --release-generation after it.
    extra.insert(extra.begin(), {"--release-public", TestReleasePublicPath()});
    return Publish(name, extra);
  }

  ToolRun Release(const std::string& command, std::vector<std::string> args) {
    args.insert(args.begin(), {"release", command});
    return RunPatchTool(args);
  }
  // Uses the test release key unless told otherwise; tests pass another key to provoke refusals or
  // to move to a new one.
  ToolRun Switch(const std::string& name, const std::string& key = TestReleaseKeyPath(),
                 std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {link, releases + "/" + name, "--public-key", kTestPublicKeyHex,
                                     "--release-key", key};
    args.insert(args.end(), extra.begin(), extra.end());
    return Release("switch", args);
  }
  // Passes no --public-key, and after a switch refresh works without it. The test that makes the
  // link by hand gives one through `extra`.
  ToolRun Refresh(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {link, "--release-key", TestReleaseKeyPath()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Release("refresh", args);
  }

  std::string ManifestOf(const std::string& name) { return Read(releases + "/" + name + "/manifest.txt"); }
};

// Gives the key and its generation as one string, "<64 digits> 3" for example, so a single
// comparison covers both. A manifest that doesn't parse and one that names no key both give
// "(none)".
std::string KeyLineOf(const std::string& manifest) {
  PatchManifest parsed;
  if (!ParseManifest(manifest, &parsed) || parsed.release_key.empty()) return "(none)";
  return parsed.release_key + " " + std::to_string(parsed.release_key_generation);
}

std::string PublicOf(const std::string& public_file) { return FirstLine(Read(public_file)); }

// A record for a release folder, signed with the test release key, that
// the tool would not issue (a number or an expiry chosen by the test).
std::string SignedRecord(const std::string& folder, uint64_t sequence, int64_t expires) {
  const std::string key_hex = FirstLine(Read(TestReleaseKeyPath()));
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  // With no end pointer passed, libsodium reports an error if the text holds anything but hex
  // digits, and also if it is too long for the buffer. The caller then gets an empty record.
  if (sodium_hex2bin(secret, sizeof secret, key_hex.data(), key_hex.size(), nullptr, nullptr, nullptr) != 0)
    return std::string();
  const std::string manifest = Read(folder + "/manifest.txt");
  const std::string signature = Read(folder + "/manifest.sig");
  // The record covers the SHA-256 and size of both the manifest and its signature, which ties it
  // to this one release.
  const std::string signed_text = ReleaseRecordSignedText(
      sequence, expires,
      PatchEntry{{Sha256Hex(manifest), manifest.size()}, {Sha256Hex(signature), signature.size()}});
  unsigned char sig[crypto_sign_BYTES];
  // The signature is made over exactly these bytes, so changing the number or the expiry
  // afterwards makes it invalid.
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(signed_text.data()),
                       signed_text.size(), secret);
  // A plain memset on a buffer that is about to go away may be optimised out; sodium_memzero
  // isn't.
  sodium_memzero(secret, sizeof secret);
  return ReleaseRecordText(signed_text, ToHex(sig, sizeof sig));
}

TEST(PatchToolRecord, KeygenReleaseWritesAPairOfItsOwn) {
  HostTempDir dir;
  // A patch key pair already lies in the folder, so this also shows that the two kinds of key can
  // share one without clashing.
  ASSERT_EQ(RunPatchTool({"keygen", "--out", dir / "keys"}).exit_code, 0);
  const ToolRun run = RunPatchTool({"keygen", "--release", "--out", dir / "keys"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string public_hex = PublicOf(dir / "keys/release_key.public");
  EXPECT_EQ(run.out, public_hex + "\n");
  EXPECT_EQ(public_hex.size(), 64u);
  EXPECT_NE(public_hex, PublicOf(dir / "keys/patch_key.public"));
  struct stat info;
  ASSERT_EQ(stat((dir / "keys/release_key.secret").c_str(), &info), 0);
  // The mask leaves the permission bits alone; 0600 lets the owner read and write the secret and
  // nobody else.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A second run must fail instead of overwriting, since losing the secret would leave nothing to
  // sign with for launchers that trust it.
  const ToolRun again = RunPatchTool({"keygen", "--release", "--out", dir / "keys"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("never replaces a key"), std::string::npos) << again.err;
}

TEST(PatchToolRecord, PublishNamesTheReleaseKeyAndItsGeneration) {
  Server s;
  const std::string test_key = PublicOf(TestReleasePublicPath());
  const std::string other_key = PublicOf(s.other_public);
  // Generation 3 is set on purpose, so that a generation carried over from --against can be told
  // from the default of 1: the same key must stay at 3 and a new key must get 4.
  ASSERT_EQ(s.PublishTrusted("base", {"--release-generation", "3"}).exit_code, 0);
  const std::string base = s.releases + "/base";
  // Refused cases leave key_line empty because there is no manifest to read. The message is looked
  // for in successful runs too, as publish says there which key and generation it chose.
  const struct {
    const char* what;
    std::vector<std::string> options;
    int exit_code;
    std::string key_line;  // the manifest's release key and generation; "(none)" for none
    const char* message;
  } cases[] = {
      {"a public key file", {"--release-public", TestReleasePublicPath()}, 0, test_key + " 1",
       "trusting release key"},
      {"its digits", {"--release-public", test_key}, 0, test_key + " 1", "generation 1"},
      {"a generation given", {"--release-public", test_key, "--release-generation", "7"}, 0,
       test_key + " 7", "generation 7"},
      {"the same key as --against keeps its generation", {"--release-public", test_key, "--against", base},
       0, test_key + " 3", "(as --against)"},
      {"a new key after --against's gets the next", {"--release-public", s.other_public, "--against", base},
       0, other_key + " 4", "a new release key"},
      {"no release key", {}, 0, "(none)", "warning: no --release-public"},
      {"a new key at --against's generation", {"--release-public", s.other_public, "--against", base,
                                               "--release-generation", "3"},
       1, "", "is not above"},
      {"the same key at another generation", {"--release-public", test_key, "--against", base,
                                              "--release-generation", "4"},
       1, "", "a key keeps its generation"},
      {"the secret key file", {"--release-public", TestReleaseKeyPath()}, 1, "", "is a secret key file"},
      {"the patch key", {"--release-public", kTestPublicKeyHex}, 1, "", "the patch key's own public half"},
      {"neither digits nor a file", {"--release-public", "abc"}, 1, "", "neither 64 lowercase hex digits"},
      {"generation zero", {"--release-public", test_key, "--release-generation", "0"}, 1, "",
       "a whole number from 1"},
      {"a generation alone", {"--release-generation", "2"}, 2, "", "goes with --release-public"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder name for each case, p0, p1 and so on, so a refusal can't come from a folder
    // that already exists.
    std::string name = "p";
    name += std::to_string(n++);
    const ToolRun run = s.Publish(name, c.options);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.exit_code == 0) {
      EXPECT_EQ(KeyLineOf(s.ManifestOf(name)), c.key_line);
    } else {
      // A refusal over the release key must come without leaving a release folder behind.
      EXPECT_FALSE(PathExists(s.releases + "/" + name));
    }
  }
}

// Every refusal leaves the link where it was and writes no record anywhere.
TEST(PatchToolRecord, ASwitchSignsOnlyForAReleaseThatTrustsTheKeyGiven) {
  Server s;
  ASSERT_EQ(s.PublishTrusted("r1").exit_code, 0);
  // A first switch puts a record and a history in place, so the loop has something to compare
  // with.
  ASSERT_EQ(s.Switch("r1").exit_code, 0);
  ASSERT_EQ(s.Publish("bare").exit_code, 0);
  ASSERT_EQ(s.Publish("other", {"--release-public", s.other_public}).exit_code, 0);
  ASSERT_EQ(s.PublishTrusted("good").exit_code, 0);
  // A copy of the correct key in the folder that holds the link: its content is fine, so only its
  // location can be the reason for the refusal.
  ASSERT_TRUE(PutFile(s.dir / "www/release_key.secret", Read(TestReleaseKeyPath())));
  const std::string record_before = Read(s.link + "/release.txt");
  const std::string history_before = Read(s.link + ".records");
  // Several cases aim at "bare", which would be refused anyway, so it is the message that shows
  // which check spoke. The lifetimes are command line errors and exit with 2.
  const struct {
    const char* what;
    std::string target;
    std::string key;
    std::vector<std::string> extra;
    int exit_code;
    const char* message;
  } cases[] = {
      {"a release published without --release-public", "bare", TestReleaseKeyPath(), {}, 1,
       "it trusts no release key"},
      {"a release that trusts another release key", "other", TestReleaseKeyPath(), {}, 1,
       "not the one given"},
      {"the patch key given as the release key", "good", TestSecretKeyPath(), {}, 1,
       "is the patch key itself"},
      {"a release key kept in the served folder", "bare", s.dir / "www/release_key.secret", {}, 1,
       "which a web server may serve"},
      {"a lifetime of none", "bare", TestReleaseKeyPath(), {"--valid-for", "0d"}, 2, "--valid-for needs"},
      {"a lifetime over a year", "bare", TestReleaseKeyPath(), {"--valid-for", "367d"}, 2,
       "at most 366 days"},
      {"a lifetime without a unit", "bare", TestReleaseKeyPath(), {"--valid-for", "12"}, 2,
       "--valid-for needs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = s.Switch(c.target, c.key, c.extra);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Reading through the link catches both a moved link and a rewritten record; the history and
    // the target folder are the other two places a record could have been left.
    EXPECT_EQ(Read(s.link + "/release.txt"), record_before);
    EXPECT_EQ(Read(s.link + ".records"), history_before);
    EXPECT_FALSE(PathExists(s.releases + "/" + c.target + "/release.txt"));
  }
  // Built with Release directly, because Switch always adds a --release-key.
  const ToolRun missing = s.Release("switch", {s.link, s.releases + "/good", "--public-key", kTestPublicKeyHex});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("needs --release-key FILE"), std::string::npos) << missing.err;
  // The target the patch key was refused for works with the right key, so that refusal was about
  // the key, and none of the refusals left anything that blocks a later switch.
  EXPECT_EQ(s.Switch("good").exit_code, 0);
}

// The record a launcher that took every earlier one must take, as the
// launcher's own decision judges it.
void ExpectTakenAfter(const std::string& record, const std::string& manifest, const std::string& signature,
                      ReleaseTrust* trust, uint64_t sequence) {
  // Judges the record by what the earlier calls left in `trust` and hands the new state back
  // through it, so the calls together act as one launcher that has seen every record in order.
  const ReleaseDecision d =
      DecideRelease(*trust, ReleaseOffer{record, manifest, signature}, kTestPublicKeyHex, std::time(nullptr));
  EXPECT_EQ(d.verdict, ReleaseVerdict::kAccepted) << d.reason;
  EXPECT_EQ(d.trust.sequence, sequence);
  *trust = d.trust;
}

TEST(PatchToolRecord, EveryRecordIsNumberedAboveEveryOneBeforeIt) {
  Server s;
  ASSERT_EQ(s.PublishTrusted("r1").exit_code, 0);
  ASSERT_EQ(s.PublishTrusted("r2").exit_code, 0);
  // Starts out empty, like a launcher that hasn't accepted a release yet.
  ReleaseTrust launcher;
  // The commands are stored as functions because each must run in its turn, after the records
  // before it exist. Steps without --valid-for expect the default of three days.
  const struct {
    const char* what;
    std::function<ToolRun()> command;
    const char* served;
    int64_t valid_for;
  } steps[] = {
      {"first switch", [&] { return s.Switch("r1"); }, "r1", 3 * 86400},
      {"second switch", [&] { return s.Switch("r2", TestReleaseKeyPath(), {"--valid-for", "12h"}); },
       "r2", 12 * 3600},
      {"rollback", [&] { return s.Release("rollback", {s.link, "--release-key", TestReleaseKeyPath()}); },
       "r1", 3 * 86400},
      {"refresh", [&] { return s.Refresh({"--valid-for", "90s"}); }, "r1", 90},
      {"refresh again", [&] { return s.Refresh({"--valid-for", "30d"}); }, "r1", 30 * 86400},
  };
  uint64_t sequence = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // The tool reads the clock somewhere between these two readings, so for 90s the expiry must
    // lie between before + 90 and after + 90. Comparing with a single reading would fail whenever
    // a second ticks over.
    const int64_t before = std::time(nullptr);
    const ToolRun run = step.command();
    const int64_t after = std::time(nullptr);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // One number for each command, whatever its kind: a rollback to r1 takes 3 and doesn't go back
    // to r1's earlier 1.
    ++sequence;
    EXPECT_NE(run.out.find("record: sequence " + std::to_string(sequence) + ", valid until "),
              std::string::npos)
        << run.out;
    const std::string folder = s.releases + "/" + step.served;
    const std::string record_text = Read(folder + "/release.txt");
    // Equal bytes through the link and in the folder show that the link leads to the expected
    // release.
    EXPECT_EQ(Read(s.link + "/release.txt"), record_text);
    ReleaseRecord record;
    ASSERT_TRUE(ParseReleaseRecord(record_text, &record));
    EXPECT_GE(record.expires, before + step.valid_for);
    EXPECT_LE(record.expires, after + step.valid_for);
    ExpectTakenAfter(record_text, Read(folder + "/manifest.txt"), Read(folder + "/manifest.sig"),
                     &launcher, sequence);
  }
  // The history beside the link holds every record still valid, newest last.
  const std::string history = Read(s.link + ".records");
  EXPECT_EQ(FirstLine(history), "korvan-release-records 1");
  EXPECT_NE(history.find("\nrecord 5 "), std::string::npos) << history;
  // The first match for record 5 is also the last record line of all, so the newest entry ends the
  // history. The leading newline ties the match to the start of a line.
  EXPECT_EQ(history.find("\nrecord 5 "), history.rfind("\nrecord "));

  // A higher record written by hand into the served release counts too,
  // and so does the history when the served record is gone: no number is
  // ever signed twice.
  ASSERT_TRUE(PutFile(s.releases + "/r1/release.txt",
                      SignedRecord(s.releases + "/r1", 40, std::time(nullptr) + 3600)));
  // The history ends at 5 here while the served record says 40, so 41 shows that the higher of the
  // two counts.
  ToolRun run = s.Switch("r2");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("record: sequence 41,"), std::string::npos) << run.out;
  // Now just the history knows about 41, and the next record must still be 42.
  ASSERT_EQ(unlink((s.releases + "/r2/release.txt").c_str()), 0);
  run = s.Refresh();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("record: sequence 42,"), std::string::npos) << run.out;
}

TEST(PatchToolRecord, ANewReleaseKeyNeedsAHigherGenerationAndTheOldOneNeverComesBack) {
  Server s;
  ASSERT_EQ(s.PublishTrusted("a1").exit_code, 0);
  ASSERT_EQ(s.Switch("a1").exit_code, 0);
  // The new key at the same generation: a thief of the old key could still
  // sign records launchers rank with the new key's.
  ASSERT_EQ(s.Publish("b1", {"--release-public", s.other_public}).exit_code, 0);
  ToolRun run = s.Switch("b1", s.other_secret);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("a new release key needs a higher generation"), std::string::npos) << run.err;
  // The link leads to a1, where the old key has generation 1, so the new key is given 2.
  ASSERT_EQ(s.Publish("b2", {"--release-public", s.other_public, "--against", s.link}).exit_code, 0);
  EXPECT_EQ(KeyLineOf(s.ManifestOf("b2")), PublicOf(s.other_public) + " 2");
  run = s.Switch("b2", s.other_secret);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Back to a release of the replaced key: refused for good.
  run = s.Switch("a1");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("below the generation 2 already served"), std::string::npos) << run.err;
  // Rollback would return to a1 as well and must obey the same rule as switch, or it would be a
  // way round it.
  run = s.Release("rollback", {s.link, "--release-key", TestReleaseKeyPath()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("below the generation 2"), std::string::npos) << run.err;
  // After both refusals b2 is still the release behind the link, with its record unchanged.
  EXPECT_EQ(Read(s.releases + "/b2/release.txt"), Read(s.link + "/release.txt"));
}

TEST(PatchToolRecord, RefreshNeedsAServedReleaseThatTrustsTheKey) {
  Server s;
  // Nothing has been switched yet, so there is no link at all.
  ToolRun run = s.Refresh();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("serves no release folder (it is missing)"), std::string::npos) << run.err;
  ASSERT_EQ(s.Publish("bare").exit_code, 0);
  // A relative link target is resolved from the folder holding the link, so this leads from www to
  // the releases folder beside it.
  ASSERT_EQ(symlink("../releases/bare", s.link.c_str()), 0);  // served by hand
  run = s.Refresh({"--public-key", kTestPublicKeyHex});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("it trusts no release key"), std::string::npos) << run.err;
  EXPECT_FALSE(PathExists(s.releases + "/bare/release.txt"));
  // A refresh cut short leaves its temporary record, which verify names and
  // the next refresh removes.
  ASSERT_EQ(s.PublishTrusted("r1").exit_code, 0);
  ASSERT_EQ(s.Switch("r1").exit_code, 0);
  // Imitates an interrupted refresh by writing a file with the temporary record's name; what is in
  // it is unfinished on purpose.
  ASSERT_TRUE(PutFile(s.releases + "/r1/.release.txt.tmp-AbC123", "half a record"));
  const ToolRun verify = RunPatchTool({"verify", s.releases + "/r1", "--public-key", kTestPublicKeyHex});
  EXPECT_EQ(verify.exit_code, 1);
  EXPECT_NE(verify.out.find("the leftover of a release command that was cut short"), std::string::npos)
      << verify.out;
  ASSERT_EQ(s.Refresh().exit_code, 0);
  EXPECT_FALSE(PathExists(s.releases + "/r1/.release.txt.tmp-AbC123"));
  // Once the leftover is gone, the folder that failed before passes verify again.
  EXPECT_EQ(RunPatchTool({"verify", s.releases + "/r1", "--public-key", kTestPublicKeyHex}).exit_code, 0);
}

TEST(PatchToolRecord, VerifyJudgesTheRecordBesideTheRelease) {
  Server s;
  ASSERT_EQ(s.PublishTrusted("r1").exit_code, 0);
  ASSERT_EQ(s.PublishTrusted("r2").exit_code, 0);
  // Both releases are switched to in turn, so each folder holds a correctly signed record of its
  // own, number 1 for r1 and 2 for r2.
  ASSERT_EQ(s.Switch("r1").exit_code, 0);
  ASSERT_EQ(s.Switch("r2").exit_code, 0);
  const std::string r1 = s.releases + "/r1", r2 = s.releases + "/r2";
  const std::string good = Read(r1 + "/release.txt");
  // The same record with another number, its signature left as it was.
  const std::string tampered = "KORVAN-RELEASE 1\nsequence 9\n" + good.substr(good.find("\nexpires ") + 1);
  // An expired record gives a warning and exit code 0, since its signature still holds. The record
  // from r2 has a good signature by the same key, yet it fails in r1 because it names the hashes
  // of r2's manifest.
  const struct {
    const char* what;
    std::string record;
    int exit_code;
    const char* message;
  } cases[] = {
      {"as the switch wrote it", good, 0, "verify: OK"},
      {"past its expiry", SignedRecord(r1, 7, std::time(nullptr) - 2 * 3600), 0,
       "warning: release.txt (record 7) expired at "},
      {"a number changed after signing", tampered, 1, "is not signed by the release key manifest.txt names"},
      {"another release's record", Read(r2 + "/release.txt"), 1, "names another manifest or signature"},
      {"not a record", "KORVAN-RELEASE 1\n", 1, "is not a release record the launcher reads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the record in r1 and leaves the rest of the release alone, so the
    // verdict depends on the record. The link points to r2 by now; verify is given the folder
    // itself.
    ASSERT_TRUE(PutFile(r1 + "/release.txt", c.record));
    const ToolRun run = RunPatchTool({"verify", r1, "--public-key", kTestPublicKeyHex});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

}  // namespace
