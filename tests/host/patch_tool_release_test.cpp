// korvan-patch release: switching the served link, rolling back, listing and
// pruning releases, on temporary server trees. The link must at every moment
// lead to a complete release, also when the tool is killed mid-switch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/tool_harness.h"
#include "update/content_hash.h"
#include "update/release_record.h"
#include "support/fake_executable.h"

// POSIX leaves it to the program to declare this variable, which SwitchKilledAfter hands to
// posix_spawn. It must stay outside the unnamed namespace, where the declaration would name a
// different, undefined variable.
extern char** environ;

namespace {

// A server tree: releases/ with published patches, www/ where the served
// link lives.
struct ServerTree {
  // Must stay the first member: members are initialised in the order they are declared, and the
  // paths below are built from it.
  HostTempDir dir;
  std::string releases = dir / "releases";
  std::string www = dir / "www";
  std::string link = dir / "www/patch";

  // Makes the folder for the link but not the link itself, so a new tree serves nothing until a
  // test switches or creates something there.
  ServerTree() { mkdir(www.c_str(), 0755); }

  // Publishes a small game whose content depends on the name; published_at
  // sets manifest.txt's time, which orders releases for list and prune. The
  // release trusts the test release key unless release_public says otherwise
  // ("" for none).
  bool Publish(const std::string& name, long long published_at = 0, size_t big = 1000,
               const std::string& release_public = TestReleasePublicPath()) {
    // The game lies beside releases/, not in it, so list and prune don't come across it.
    const std::string game = dir / ("game-" + name);
    // The pack is filled with the first letter of the name, so r1 to r5 have identical packs of
    // the same size and differ in readme.txt. Names such as "old" and "mid" differ in both files.
    if (!PutFile(game + "/readme.txt", "release " + name + "\n") ||
        !PutFile(game + "/pack/data.bin", std::string(big, name[0]))) {
      return false;
    }
    std::vector<std::string> args = {"publish",   game, releases + "/" + name, "--key",
                                      TestSecretKeyPath(), "--version", "v-" + name};
    if (!release_public.empty()) args.insert(args.end(), {"--release-public", release_public});
    const ToolRun run = RunPatchTool(args);
    if (run.exit_code != 0) return false;
    // Zero leaves the time that publish itself gave the manifest, for tests that don't depend on
    // the order of releases.
    if (published_at == 0) return true;
    // utimes takes the access time first and the modification time second; both are set to the
    // same second.
    struct timeval times[2] = {{static_cast<time_t>(published_at), 0},
                               {static_cast<time_t>(published_at), 0}};
    return utimes((releases + "/" + name + "/manifest.txt").c_str(), times) == 0;
  }

  // readlink adds no terminating zero, so the string is built from the returned length. It fails
  // on a real folder or a plain file just as on a missing path, and the three cases all read as
  // "(no link)".
  std::string LinkText() const {
    char buffer[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string("(no link)") : std::string(buffer, static_cast<size_t>(n));
  }

  ToolRun Switch(const std::string& release) {
    return RunPatchTool({"release", "switch", link, releases + "/" + release, "--public-key",
                         kTestPublicKeyHex, "--release-key", TestReleaseKeyPath()});
  }
  // Passes no public key, so the tool has to take the one recorded by the last switch.
  ToolRun Rollback() {
    return RunPatchTool({"release", "rollback", link, "--release-key", TestReleaseKeyPath()});
  }
};

// The text expected inside the link. It is relative to www/, where the link lives, not to the
// folder the test runs in.
std::string Served(const std::string& release) { return "../releases/" + release; }

// A missing file and an empty one give the same result, so callers that need the difference must
// check for the path themselves.
std::string GetFileOrEmpty(const std::string& path) {
  std::string bytes;
  return GetFile(path, &bytes) ? bytes : std::string();
}

// Damage that keeps the folder looking like a release but makes it fail verify.
bool Damage(const std::string& release_dir) {
  return PutFile(release_dir + "/files/readme.txt", "tampered\n");
}

// One switch and the state it must leave. The before step returns false when the preparation
// itself fails, which stops the test instead of letting a broken setup pass for a refusal.
struct SwitchCase {
  const char* what;
  std::function<bool(ServerTree*)> before;  // after r1 and r2 are published
  const char* target;
  int exit_code;
  const char* link_after;  // "" when no link must exist
  const char* message;     // in standard error (or output when exit_code is 0)
};

// The refusals that start with a switch to r1 show that the old link survives. The others start
// without a link, and there an empty link_after also fits a real folder or a plain file, since
// neither can be read as a link.
const SwitchCase kSwitchCases[] = {
    {"first switch makes the link", [](ServerTree*) { return true; }, "r1", 0, "../releases/r1",
     "previous: (none)"},
    {"second switch prints the previous target",
     [](ServerTree* t) { return t->Switch("r1").exit_code == 0; }, "r2", 0, "../releases/r2",
     "previous: \"../releases/r1\""},
    {"a dangling link is replaced",
     [](ServerTree* t) { return symlink("../releases/gone", t->link.c_str()) == 0; }, "r1", 0,
     "../releases/r1", "previous: \"../releases/gone\""},
    {"the served release again is refused",
     [](ServerTree* t) { return t->Switch("r1").exit_code == 0; }, "r1", 1, "../releases/r1",
     "already serves"},
    {"a release that does not verify is refused",
     [](ServerTree* t) { return t->Switch("r1").exit_code == 0 && Damage(t->releases + "/r2"); },
     "r2", 1, "../releases/r1", "does not verify"},
    {"a real folder is refused with the way to convert it",
     [](ServerTree* t) { return PutFile(t->link + "/manifest.txt", "old patch\n"); }, "r1", 1, "",
     "mv "},
    {"a plain file is refused", [](ServerTree* t) { return PutFile(t->link, "not a link"); }, "r1",
     1, "", "neither a symbolic link"},
    {"a missing release is refused", [](ServerTree*) { return true; }, "none", 1, "",
     "is not a folder"},
};

TEST(PatchToolRelease, SwitchServesOnlyVerifiedReleasesThroughALink) {
  for (const SwitchCase& c : kSwitchCases) {
    SCOPED_TRACE(c.what);
    ServerTree tree;
    ASSERT_TRUE(tree.Publish("r1") && tree.Publish("r2"));
    ASSERT_TRUE(c.before(&tree));
    std::string before_record;
    // The result is ignored because there is no record before the first switch. The string then
    // stays empty and is compared with the second reading below.
    GetFile(tree.link + ".previous", &before_record);
    const ToolRun run = tree.Switch(c.target);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.out << run.err;
    if (*c.link_after != '\0') {
      EXPECT_EQ(tree.LinkText(), c.link_after);
    } else {
      EXPECT_EQ(tree.LinkText(), "(no link)");
    }
    std::string after_record;
    GetFile(tree.link + ".previous", &after_record);
    // A record rewritten by a refused switch would send a later rollback to the wrong release.
    if (c.exit_code != 0) {
      EXPECT_EQ(after_record, before_record) << "a refusal wrote the record";
    }
    // Nothing but the link, its records and its lock is left in the served folder.
    for (const std::string& entry : ListTree(tree.www)) {
      // The six characters compared are "patch/". They admit the content of the real folder in the
      // case where the served path is not a link.
      EXPECT_TRUE(entry == "patch" || entry == "patch.previous" || entry == "patch.records" ||
                  entry == ".patch.lock" || entry.compare(0, 6, "patch/") == 0)
          << entry;
    }
  }
}

// One rollback and the link it must leave. Unlike in SwitchCase, a missing link is written as "(no
// link)", the text that LinkText returns, so the two can be compared directly.
struct RollbackCase {
  const char* what;
  std::function<bool(ServerTree*)> before;  // after r1, r2 and r3 are published
  int exit_code;
  const char* link_after;
  const char* message;
};

const RollbackCase kRollbackCases[] = {
    {"back to the release served before",
     [](ServerTree* t) { return t->Switch("r1").exit_code == 0 && t->Switch("r2").exit_code == 0; },
     0, "../releases/r1", "previous: \"../releases/r2\""},
    {"a second rollback undoes the first",
     [](ServerTree* t) {
       // The link goes r1, r2 and back to r1 here, and the rollback under test must lead to r2.
       // This works only if a rollback also records the release it leaves.
       return t->Switch("r1").exit_code == 0 && t->Switch("r2").exit_code == 0 &&
              t->Rollback().exit_code == 0;
     },
     0, "../releases/r2", "served: \"../releases/r2\""},
    {"only the last switch is undone",
     [](ServerTree* t) {
       // The record reaches back one step: after r1, r2 and r3 a rollback gives r2, and r1 is out
       // of its reach.
       return t->Switch("r1").exit_code == 0 && t->Switch("r2").exit_code == 0 &&
              t->Switch("r3").exit_code == 0;
     },
     0, "../releases/r2", "served: \"../releases/r2\""},
    {"nothing was ever switched", [](ServerTree*) { return true; }, 1, "(no link)",
     "no switch is recorded"},
    {"the first switch has nothing before it",
     [](ServerTree* t) { return t->Switch("r1").exit_code == 0; }, 1, "../releases/r1",
     "no earlier release"},
    {"a link changed by hand is not rolled back",
     [](ServerTree* t) {
       // The record still describes the switch from r1 to r2, but the link now says r3. Rolling
       // back would throw away a change the tool knows nothing about.
       return t->Switch("r1").exit_code == 0 && t->Switch("r2").exit_code == 0 &&
              unlink(t->link.c_str()) == 0 && symlink("../releases/r3", t->link.c_str()) == 0;
     },
     1, "../releases/r3", "did not finish, or the link was changed by hand"},
    {"the earlier release was deleted",
     [](ServerTree* t) {
       // The record still names r1 after its folder is gone. Following it would leave the link
       // dangling, so r2 has to stay served.
       return t->Switch("r1").exit_code == 0 && t->Switch("r2").exit_code == 0 &&
              std::system(("rm -rf '" + t->releases + "/r1'").c_str()) == 0;
     },
     1, "../releases/r2", "no longer exists"},
    {"the earlier release no longer verifies",
     [](ServerTree* t) {
       // The release being returned to was complete when it was first served, but it must be
       // verified again, since its files may have changed since then.
       return t->Switch("r1").exit_code == 0 && t->Switch("r2").exit_code == 0 &&
              Damage(t->releases + "/r1");
     },
     1, "../releases/r2", "does not verify"},
    {"a damaged record is refused",
     [](ServerTree* t) {
       return t->Switch("r1").exit_code == 0 && t->Switch("r2").exit_code == 0 &&
              PutFile(t->link + ".previous", "garbage\n");
     },
     1, "../releases/r2", "is damaged"},
};

// Three releases are published for each case, so that a rollback to the wrong one can be told from
// a rollback to the right one.
TEST(PatchToolRelease, RollbackReturnsToTheReleaseServedBeforeTheLastSwitch) {
  for (const RollbackCase& c : kRollbackCases) {
    SCOPED_TRACE(c.what);
    ServerTree tree;
    ASSERT_TRUE(tree.Publish("r1") && tree.Publish("r2") && tree.Publish("r3"));
    ASSERT_TRUE(c.before(&tree));
    const ToolRun run = tree.Rollback();
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.out << run.err;
    EXPECT_EQ(tree.LinkText(), c.link_after);
  }
}

// The given key has the right form, 64 hex digits, but did not sign r1. The key recorded by the
// switches would verify r1, so the failure shows that the given one was used.
TEST(PatchToolRelease, RollbackUsesTheGivenKeyOverTheRecordedOne) {
  ServerTree tree;
  ASSERT_TRUE(tree.Publish("r1") && tree.Publish("r2"));
  ASSERT_EQ(tree.Switch("r1").exit_code, 0);
  ASSERT_EQ(tree.Switch("r2").exit_code, 0);
  const ToolRun run =
      RunPatchTool({"release", "rollback", tree.link, "--public-key", std::string(64, 'a'),
                    "--release-key", TestReleaseKeyPath()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("does not verify manifest.txt with public key"), std::string::npos)
      << run.out;
  EXPECT_EQ(tree.LinkText(), Served("r2"));
}

// One line of release list's table, found by the release's quoted name.
std::string ListLine(const std::string& out, const std::string& name) {
  // The quotes keep a name from matching inside a longer one: "old" in quotes is not found in
  // "v-old". The result starts at the name, so whatever the line holds before it is cut off, and
  // an unknown name gives an empty string.
  const size_t at = out.find("\"" + name + "\"");
  if (at == std::string::npos) return std::string();
  return out.substr(at, out.find('\n', at) - at);
}

// Takes one development release through publish, switch, rollback and list, and checks that
// switch, rollback and list each need the allowance in their own command. An allowance given once
// is not remembered for the next command.
TEST(PatchToolRelease, DevelopmentLaunchersAreServedOnlyWhenAllowed) {
  ServerTree tree;
  ASSERT_TRUE(tree.Publish("r1"));
  // A release that ships a launcher bound to the development key and server.
  const std::string game = tree.dir / "game-dev";
  // The launcher carries the same key that signs the release, so the key matches and the refusal
  // has to come from its being a development build.
  ASSERT_TRUE(PutFile(game + "/KorvanLauncher.exe",
                      FakeLauncher(kTestPublicKeyHex, "http://127.0.0.1:8477/patch/")));
  ASSERT_TRUE(PutFile(game + "/readme.txt", "development build\n"));
  const ToolRun published = RunPatchTool({"publish", game, tree.releases + "/dev", "--key",
                                          TestSecretKeyPath(), "--allow-development",
                                          "--release-public", TestReleasePublicPath()});
  ASSERT_EQ(published.exit_code, 0) << published.err;
  ASSERT_EQ(tree.Switch("r1").exit_code, 0);

  const ToolRun refused = tree.Switch("dev");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("does not verify"), std::string::npos) << refused.err;
  EXPECT_EQ(tree.LinkText(), Served("r1"));

  const ToolRun allowed = RunPatchTool({"release", "switch", tree.link, tree.releases + "/dev",
                                        "--public-key", kTestPublicKeyHex, "--allow-development",
                                        "--release-key", TestReleaseKeyPath()});
  ASSERT_EQ(allowed.exit_code, 0) << allowed.out << allowed.err;
  EXPECT_EQ(tree.LinkText(), Served("dev"));
  // Rolling back to r1 needs no allowance; coming back to dev needs it again.
  ASSERT_EQ(tree.Rollback().exit_code, 0);
  // The rollback before this one recorded dev as the earlier release, so this one aims at dev. The
  // helper passes no allowance, so it is refused and r1 stays served.
  EXPECT_EQ(tree.Rollback().exit_code, 1);
  EXPECT_EQ(tree.LinkText(), Served("r1"));
  EXPECT_EQ(RunPatchTool({"release", "rollback", tree.link, "--allow-development", "--release-key",
                          TestReleaseKeyPath()})
                .exit_code,
            0);
  EXPECT_EQ(tree.LinkText(), Served("dev"));

  // List is given no key and falls back on the recorded one. The same release reads as failing or
  // as good depending on the allowance alone.
  const ToolRun listed = RunPatchTool({"release", "list", tree.releases, tree.link});
  EXPECT_NE(ListLine(listed.out, "dev").find("NO ("), std::string::npos) << listed.out;
  const ToolRun listed_allowed =
      RunPatchTool({"release", "list", tree.releases, tree.link, "--allow-development"});
  EXPECT_NE(ListLine(listed_allowed.out, "dev").find("yes"), std::string::npos)
      << listed_allowed.out;
}

// The releases are published out of order and given their times afterwards, so the expected order
// can come neither from the order of publishing nor from the alphabet.
TEST(PatchToolRelease, ListShowsEveryReleaseWithItsStateOldestFirst) {
  ServerTree tree;
  ASSERT_TRUE(tree.Publish("new", 1900000000) && tree.Publish("old", 1700000000, 3000) &&
              tree.Publish("mid", 1800000000) && tree.Publish("bad", 1850000000));
  ASSERT_TRUE(PutFile(tree.releases + "/notes/readme.txt", "not a release\n"));
  ASSERT_EQ(tree.Switch("mid").exit_code, 0);
  ASSERT_EQ(tree.Switch("new").exit_code, 0);
  // The damage comes after the switches and hits a release that is not served, so list has to
  // check the files of each release and not just the linked one.
  ASSERT_TRUE(Damage(tree.releases + "/bad"));

  // The key recorded by the last switch is used when none is given.
  const ToolRun run = RunPatchTool({"release", "list", tree.releases, tree.link});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string out = run.out;
  // A missing name gives npos, the largest value, and could pass as the later of two. The checks
  // of the table's parts below catch that, because a missing line contains none of them.
  EXPECT_LT(out.find("\"old\""), out.find("\"mid\""));
  EXPECT_LT(out.find("\"mid\""), out.find("\"bad\""));
  EXPECT_LT(out.find("\"bad\""), out.find("\"new\""));
  struct Expected {
    const char* name;
    std::vector<const char*> parts;
  };
  // The size of "old" is 3000 bytes of pack plus the 12 bytes of "release old\n": 3012 / 1024 =
  // 2.94 KiB in 2 files. Its time falls at 22:13:20 UTC, so a zone two hours ahead would already
  // print the next day. "mid" is marked for rollback because it was served before "new".
  const Expected expected[] = {
      {"old", {"2023-11-14", "\"v-old\"", " 2 ", "2.94 KiB", "yes"}},
      {"mid", {"\"v-mid\"", "yes", "rollback"}},
      {"bad", {"\"v-bad\"", "NO (1 problem(s))"}},
      {"new", {"\"v-new\"", "yes", "served"}},
      {"notes", {"not a patch"}},
  };
  for (const Expected& e : expected) {
    const std::string line = ListLine(out, e.name);
    for (const char* part : e.parts) EXPECT_NE(line.find(part), std::string::npos) << line;
  }
  EXPECT_EQ(ListLine(out, "old").find("served"), std::string::npos);

  // Without the link, list has neither a recorded key to verify with nor a way to tell which
  // release is served.
  const ToolRun no_key = RunPatchTool({"release", "list", tree.releases});
  ASSERT_EQ(no_key.exit_code, 0);
  EXPECT_NE(ListLine(no_key.out, "new").find("no key given"), std::string::npos) << no_key.out;
  EXPECT_EQ(ListLine(no_key.out, "new").find("served"), std::string::npos) << no_key.out;
}

// The keep count is text because it goes to the command line unchanged, which also lets a case
// pass "-1". The remaining set names releases only; the test adds the "notes" folder itself.
struct PruneCase {
  const char* what;
  std::vector<const char*> switches;  // in order, then rollback when rollback is set
  bool rollback;
  const char* keep;
  std::set<std::string> remaining;
  int exit_code;
};

// r1 is the oldest release, r5 the newest.
const PruneCase kPruneCases[] = {
    {"the oldest beyond N go", {"r4", "r5"}, false, "2", {"r4", "r5"}, 0},
    {"the served and the rollback release stay", {"r1", "r2"}, false, "1", {"r1", "r2", "r5"}, 0},
    {"after a rollback both ends stay", {"r2", "r5"}, true, "1", {"r2", "r5"}, 0},
    {"keep 0 still keeps the served one", {"r3"}, false, "0", {"r3"}, 0},
    {"keeping more than there are deletes nothing",
     {"r5"},
     false,
     "9",
     {"r1", "r2", "r3", "r4", "r5"},
     0},
    {"a bad count is refused", {"r5"}, false, "-1", {"r1", "r2", "r3", "r4", "r5"}, 2},
};

// The count and the link protect releases separately. With r1 and r2 switched to and a count of 1,
// r5 stays as the newest, r2 as the served one and r1 as the one to roll back to, so r3 and r4 go.
// With r3 as the only switch and a count of 0, there is no earlier release and r3 alone stays.
TEST(PatchToolRelease, PruneDeletesTheOldestButNeverWhatIsServedOrRestored) {
  for (const PruneCase& c : kPruneCases) {
    SCOPED_TRACE(c.what);
    ServerTree tree;
    for (const char* name : {"r1", "r2", "r3", "r4", "r5"}) {
      // The digit in the name becomes the age: r3 gets 1700003000, a thousand seconds after r2.
      ASSERT_TRUE(tree.Publish(name, 1700000000 + (name[1] - '0') * 1000));
    }
    ASSERT_TRUE(PutFile(tree.releases + "/notes/readme.txt", "kept: not a release\n"));
    for (const char* release : c.switches) {
      ASSERT_EQ(tree.Switch(release).exit_code, 0);
    }
    if (c.rollback) {
      ASSERT_EQ(tree.Rollback().exit_code, 0);
    }
    const ToolRun run =
        RunPatchTool({"release", "prune", tree.releases, tree.link, "--keep", c.keep});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    std::set<std::string> remaining;
    for (const std::string& entry : ListTree(tree.releases)) {
      // The listing also holds the paths inside the releases; those without a slash are the
      // top-level entries.
      if (entry.find('/') == std::string::npos) remaining.insert(entry);
    }
    std::set<std::string> expected = c.remaining;
    expected.insert("notes");
    EXPECT_EQ(remaining, expected) << run.out << run.err;
    // The served link still leads to a complete release.
    EXPECT_TRUE(PathExists(tree.link + "/manifest.txt"));
  }
}

// A count of 1 would normally delete r1. Without the link the tool can't know what is served, so
// it must stop with the exit code of a wrong command line and delete nothing.
TEST(PatchToolRelease, PruneWithoutTheServedLinkIsRefused) {
  ServerTree tree;
  ASSERT_TRUE(tree.Publish("r1") && tree.Publish("r2"));
  const ToolRun run = RunPatchTool({"release", "prune", tree.releases, "--keep", "1"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(PathExists(tree.releases + "/r1") && PathExists(tree.releases + "/r2"));
}

// Starts a switch and kills it after delay; returns whether it had ended
// on its own by then.
bool SwitchKilledAfter(const ServerTree& tree, const std::string& release,
                       std::chrono::microseconds delay) {
  const std::string tool = KORVAN_HOST_BUILD_DIR "/korvan-patch";
  const std::string target = tree.releases + "/" + release;
  std::vector<std::string> args = {tool,   "release",      "switch",          tree.link,
                                   target, "--public-key", kTestPublicKeyHex, "--release-key",
                                   TestReleaseKeyPath()};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not grow or go away before the spawn.
  // posix_spawn expects the array to end with a null pointer.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Nobody reads the output of a tool that is about to be killed, so both streams are discarded.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool started =
      posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return false;
  usleep(static_cast<useconds_t>(delay.count()));
  // A tool that has already ended stays a zombie until waitpid, so its process number can't have
  // passed to another process, and the signal then has no effect on it.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // True for an exit with any code, false when the kill ended the tool. The caller judges the
  // outcome by the link instead.
  return WIFEXITED(status);
}

// Switches back and forth between two releases, killing the tool after a random delay in each
// round, and checks through the link that one complete release is served after every kill.
TEST(PatchToolRelease, AKilledSwitchLeavesTheOldOrTheNewReleaseServed) {
  ServerTree tree;
  // Big enough that verification takes a few milliseconds, so kills land
  // before, during and after it.
  ASSERT_TRUE(tree.Publish("r1", 0, 4 << 20) && tree.Publish("r2", 0, 4 << 20));
  ASSERT_EQ(tree.Switch("r1").exit_code, 0);
  // One undisturbed switch is timed first, so that the delays suit the speed of the machine.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(tree.Switch("r2").exit_code, 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  std::mt19937 random(20261231);
  // Delays reach a quarter beyond the measured time. If a switch took 20000 microseconds, they run
  // from 0 to 25000, and about a fifth of them come after that time.
  std::uniform_int_distribution<long> delay(0, full.count() + full.count() / 4);
  int finished = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::string before = tree.LinkText();
    // The target is the release that is not served at the moment, because a switch to the served
    // one would be refused without touching the link.
    const std::string target = before == Served("r1") ? "r2" : "r1";
    if (SwitchKilledAfter(tree, target, std::chrono::microseconds(delay(random)))) ++finished;
    const std::string after = tree.LinkText();
    ASSERT_TRUE(after == before || after == Served(target)) << after;
    // The path goes through the link, so a dangling link or a release without its manifest fails
    // here.
    ASSERT_TRUE(PathExists(tree.link + "/manifest.txt"));
    ASSERT_TRUE(PathExists(tree.link + "/files/pack/data.bin"));
    // The record is in the release before the link points there.
    ReleaseRecord record;
    ASSERT_TRUE(ParseReleaseRecord(GetFileOrEmpty(tree.link + "/release.txt"), &record));
    // The hash ties the record to the manifest beside it, so a record that belongs to another
    // release does not pass.
    EXPECT_EQ(record.names.manifest.hash, Sha256Hex(GetFileOrEmpty(tree.link + "/manifest.txt")));
  }
  // Some rounds were cut short and some finished, or the delays missed the switch.
  EXPECT_LT(finished, 60);
  // Whatever the kills left beside the link, the next switch and a rollback work.
  const std::string served = tree.LinkText();
  const std::string other = served == Served("r1") ? "r2" : "r1";
  const ToolRun run = tree.Switch(other);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The switch just before recorded the release left by the last round, so the rollback must
  // return exactly there.
  ASSERT_EQ(tree.Rollback().exit_code, 0);
  EXPECT_EQ(tree.LinkText(), served);
  // After one successful switch and rollback, no temporary entries of the killed runs may remain
  // beside the link.
  for (const std::string& entry : ListTree(tree.www)) {
    EXPECT_TRUE(entry == "patch" || entry == "patch.previous" || entry == "patch.records" ||
                entry == ".patch.lock")
        << entry;
  }
}

// Two paths with the same inode on one file system are hard links to one file. A missing path
// gives 0, which the tests use to show absence, but two missing paths would also compare equal.
ino_t Inode(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Releases published against the one before share what did not change, and
// a switch links the objects of the release served before into the new one,
// so that players whose cache still names it find all of it.
TEST(PatchToolRelease, ReleasesShareUnchangedFilesAndASwitchKeepsThePreviousObjects) {
  ServerTree tree;
  // Unlike ServerTree::Publish, this keeps the pack the same and varies the readme, and can name
  // an earlier release to share files with. The expectation inside prints the tool's error, which
  // the returned false would lose.
  const auto publish = [&tree](const std::string& name, const std::string& readme,
                               const std::string& against) {
    const std::string game = tree.dir / ("game-" + name);
    if (!PutFile(game + "/readme.txt", readme) || !PutFile(game + "/pack/data.bin", std::string(5000, 'd')))
      return false;
    std::vector<std::string> args = {"publish", game, tree.releases + "/" + name, "--key", TestSecretKeyPath(),
                                     "--release-public", TestReleasePublicPath()};
    if (!against.empty()) args.insert(args.end(), {"--against", against});
    const ToolRun run = RunPatchTool(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run.exit_code == 0;
  };
  const std::string r1 = tree.releases + "/r1", r2 = tree.releases + "/r2", r3 = tree.releases + "/r3";
  // Entries in objects/ are named by the SHA-256 of their content, so the test can work out where
  // each file must appear.
  const std::string data_hash = Sha256Hex(std::string(5000, 'd'));
  const std::string readme1 = Sha256Hex("one\n"), readme2 = Sha256Hex("two\n");
  ASSERT_TRUE(publish("r1", "one\n", ""));
  ASSERT_TRUE(publish("r2", "two\n", r1));
  // Rules out that the two comparisons below succeed because the files are missing and give 0 on
  // both sides.
  EXPECT_NE(Inode(r1 + "/files/pack/data.bin"), 0u);
  EXPECT_EQ(Inode(r2 + "/files/pack/data.bin"), Inode(r1 + "/files/pack/data.bin"));
  EXPECT_EQ(Inode(r2 + "/objects/" + data_hash), Inode(r1 + "/files/pack/data.bin"));
  EXPECT_NE(Inode(r2 + "/files/readme.txt"), Inode(r1 + "/files/readme.txt"));

  ASSERT_EQ(tree.Switch("r1").exit_code, 0);
  // The readme of r2 is not yet among the objects of r1, so its appearance after the rollback must
  // be the rollback's work.
  EXPECT_EQ(Inode(r1 + "/objects/" + readme2), 0u);
  const ToolRun to_r2 = tree.Switch("r2");
  ASSERT_EQ(to_r2.exit_code, 0) << to_r2.err;
  EXPECT_EQ(Inode(r2 + "/objects/" + readme1), Inode(r1 + "/files/readme.txt"));
  // The manifest of the release served before is kept as an object too, again as a link and not a
  // copy.
  EXPECT_EQ(Inode(r2 + "/objects/" + Sha256Hex(GetFileOrEmpty(r1 + "/manifest.txt"))),
            Inode(r1 + "/manifest.txt"));
  const ToolRun back = tree.Rollback();
  ASSERT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(Inode(r1 + "/objects/" + readme2), Inode(r2 + "/files/readme.txt"));

  // A previous release whose file no longer holds its listed bytes is not
  // linked from: the file is copied, and the new release verifies.
  ASSERT_EQ(unlink((r1 + "/files/pack/data.bin").c_str()), 0);
  ASSERT_TRUE(PutFile(r1 + "/files/pack/data.bin", std::string(5000, 'x')));
  ASSERT_TRUE(publish("r3", "three\n", r1));
  EXPECT_NE(Inode(r3 + "/files/pack/data.bin"), Inode(r1 + "/files/pack/data.bin"));
  const ToolRun verify = RunPatchTool({"verify", r3, "--public-key", kTestPublicKeyHex});
  EXPECT_EQ(verify.exit_code, 0) << verify.out;
}

// Like ServerTree::Switch, but with a waiting time in seconds: "0" gives up at once when the link
// is busy, and "300" leaves the test ample time to act while the command waits.
std::vector<std::string> SwitchArgs(const ServerTree& tree, const std::string& release,
                                    const char* wait) {
  return {"release",      "switch",          tree.link,     tree.releases + "/" + release,
          "--public-key", kTestPublicKeyHex, "--wait",      wait,
          "--release-key", TestReleaseKeyPath()};
}

}  // namespace

// The test holds the lock file itself, so the commands find the link busy for certain and not by
// luck of timing. Three commands must give up without changing anything; then a switch is left
// waiting until the lock is released.
TEST(PatchToolRelease, ACommandThatFindsTheLinkBusyWaitsOrGivesUpAndSaysSo) {
  ServerTree tree;
  ASSERT_TRUE(tree.Publish("r1") && tree.Publish("r2"));
  ASSERT_EQ(tree.Switch("r1").exit_code, 0);
  HeldLock held(tree.www + "/.patch.lock");
  ASSERT_GE(held.fd, 0);
  // The prune with a count of 0 would delete r2 if it ran without the lock, which is why r2 is
  // looked for afterwards.
  for (const std::vector<std::string>& args :
       {SwitchArgs(tree, "r2", "0"), std::vector<std::string>{"release", "rollback", tree.link,
                                                              "--wait", "0", "--release-key",
                                                              TestReleaseKeyPath()},
        std::vector<std::string>{"release", "prune", tree.releases, tree.link, "--keep", "0",
                                 "--wait", "0"}}) {
    SCOPED_TRACE(args[1]);
    const ToolRun run = RunPatchTool(args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("is busy"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("gave up waiting"), std::string::npos) << run.err;
  }
  EXPECT_EQ(tree.LinkText(), Served("r1"));
  EXPECT_TRUE(PathExists(tree.releases + "/r2"));

  // Once the lock is free, a waiting switch goes on.
  RunningTool waiting = StartPatchTool(SwitchArgs(tree, "r2", "300"));
  // Releasing the lock before this message appears could let the switch take it without having
  // waited at all.
  ASSERT_TRUE(WaitForToolError(waiting, "waiting up to 300 s"));
  held.Release();
  const ToolRun run = FinishPatchTool(&waiting);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(tree.LinkText(), Served("r2"));
}

// Two switches, or a switch and a prune, started while another command holds
// the lock: whatever order they then get it in, each says truly what it did.
TEST(PatchToolRelease, CommandsStartedTogetherNeverBothClaimTheLink) {
  {
    SCOPED_TRACE("two switches");
    ServerTree tree;
    ASSERT_TRUE(tree.Publish("r1") && tree.Publish("r2") && tree.Publish("r3"));
    ASSERT_EQ(tree.Switch("r1").exit_code, 0);
    HeldLock held(tree.www + "/.patch.lock");
    RunningTool to_r2 = StartPatchTool(SwitchArgs(tree, "r2", "300"));
    RunningTool to_r3 = StartPatchTool(SwitchArgs(tree, "r3", "300"));
    // Both commands must have reported that they wait before the lock is released, or the second
    // might start after the first had finished and see no conflict.
    ASSERT_TRUE(WaitForToolError(to_r2, "waiting") && WaitForToolError(to_r3, "waiting"));
    held.Release();
    const ToolRun r2 = FinishPatchTool(&to_r2);
    const ToolRun r3 = FinishPatchTool(&to_r3);
    // Exactly one may succeed. The loser saw r1 as served when it started and must notice that
    // this is no longer so, instead of replacing the winner's link.
    EXPECT_EQ((r2.exit_code == 0) + (r3.exit_code == 0), 1) << r2.err << r3.err;
    const ToolRun& lost = r2.exit_code == 0 ? r3 : r2;
    EXPECT_NE(lost.err.find("changed while this switch waited"), std::string::npos) << lost.err;
    EXPECT_EQ(tree.LinkText(), Served(r2.exit_code == 0 ? "r2" : "r3"));
    // The record names the switch that happened, so a rollback undoes it.
    ASSERT_EQ(tree.Rollback().exit_code, 0);
    EXPECT_EQ(tree.LinkText(), Served("r1"));
  }
  {
    SCOPED_TRACE("a switch to the oldest release and a prune");
    ServerTree tree;
    ASSERT_TRUE(tree.Publish("r1", 1700000000) && tree.Publish("r2", 1700001000) &&
                tree.Publish("r3", 1700002000));
    // There is a single switch, so no release is kept for a rollback. If the prune gets the lock
    // first, r1 is deleted; if the switch does, r1 is served and r3 is the one to roll back to,
    // and both stay.
    ASSERT_EQ(tree.Switch("r3").exit_code, 0);
    HeldLock held(tree.www + "/.patch.lock");
    RunningTool to_r1 = StartPatchTool(SwitchArgs(tree, "r1", "300"));
    RunningTool prune = StartPatchTool(
        {"release", "prune", tree.releases, tree.link, "--keep", "1", "--wait", "300"});
    ASSERT_TRUE(WaitForToolError(to_r1, "waiting") && WaitForToolError(prune, "waiting"));
    held.Release();
    const ToolRun switched = FinishPatchTool(&to_r1);
    const ToolRun pruned = FinishPatchTool(&prune);
    EXPECT_EQ(pruned.exit_code, 0) << pruned.err;
    // Served by the switch, or deleted by the prune before it: never both.
    if (switched.exit_code == 0) {
      EXPECT_EQ(tree.LinkText(), Served("r1"));
      EXPECT_TRUE(PathExists(tree.releases + "/r1/manifest.txt"));
    } else {
      // The folder existed when the switch was started, so it has to look again once it has the
      // lock.
      EXPECT_NE(switched.err.find("is not a folder (any more)"), std::string::npos)
          << switched.err;
      EXPECT_EQ(tree.LinkText(), Served("r3"));
    }
    EXPECT_TRUE(PathExists(tree.link + "/manifest.txt"));
  }
}

TEST(PatchToolRelease, ALinkChangedWhileASwitchWaitsIsNotReplaced) {
  ServerTree tree;
  ASSERT_TRUE(tree.Publish("r1") && tree.Publish("r2") && tree.Publish("r3"));
  ASSERT_EQ(tree.Switch("r1").exit_code, 0);
  HeldLock held(tree.www + "/.patch.lock");
  RunningTool waiting = StartPatchTool(SwitchArgs(tree, "r2", "300"));
  ASSERT_TRUE(WaitForToolError(waiting, "waiting"));
  // Plain system calls ignore the lock, as a person changing the link by hand would. The waiting
  // switch must compare the link with what it saw at the start, not rely on the lock alone.
  ASSERT_EQ(unlink(tree.link.c_str()), 0);
  ASSERT_EQ(symlink("../releases/r3", tree.link.c_str()), 0);
  held.Release();
  const ToolRun run = FinishPatchTool(&waiting);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("it served \"../releases/r1\" and now serves \"../releases/r3\""),
            std::string::npos)
      << run.err;
  EXPECT_EQ(tree.LinkText(), Served("r3"));
}

// A named pipe where a release has its manifest: every command that reads
// releases ends, with the pipe named, instead of waiting for a writer.
TEST(PatchToolRelease, ANamedPipeAsAManifestStopsNoCommand) {
  ServerTree tree;
  // The release with the pipe is first published normally and then loses its manifest to the pipe,
  // so everything else in it is what a real release has.
  ASSERT_TRUE(tree.Publish("r1", 1700000000) && tree.Publish("pipe", 1700001000) &&
              tree.Publish("r2", 1700002000));
  ASSERT_EQ(tree.Switch("r2").exit_code, 0);
  const std::string pipe_manifest = tree.releases + "/pipe/manifest.txt";
  ASSERT_EQ(unlink(pipe_manifest.c_str()), 0);
  ASSERT_EQ(mkfifo(pipe_manifest.c_str(), 0644), 0);
  // The new pipe carries the current time, which would make it the newest release. With its old
  // time, prune with a count of 1 keeps r2 and deletes the pipe's folder.
  const struct timeval published[2] = {{1700001000, 0}, {1700001000, 0}};
  ASSERT_EQ(utimes(pipe_manifest.c_str(), published), 0);  // between r1 and r2
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  };
  // The cases share one tree and run in this order. Prune has to come last, because it removes the
  // folder that the others read.
  const Case cases[] = {
      {{"verify", tree.releases + "/pipe", "--public-key", kTestPublicKeyHex},
       1,
       "manifest.txt is not a regular file: it is a named pipe"},
      {{"release", "switch", tree.link, tree.releases + "/pipe", "--public-key",
        kTestPublicKeyHex, "--release-key", TestReleaseKeyPath()},
       1,
       "does not verify"},
      {{"diff", tree.releases + "/r1", tree.releases + "/pipe"},
       1,
       "is not a regular file: it is a named pipe"},
      {{"release", "list", tree.releases, tree.link}, 0, "\"pipe\""},
      {{"release", "prune", tree.releases, tree.link, "--keep", "1"}, 0, "deleted \"pipe\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun run = RunPatchTool(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.out << run.err;
  }
  EXPECT_EQ(tree.LinkText(), Served("r2"));
}

// A publish holds its staging folder while it runs; killed, it leaves the
// folder to list and prune.
TEST(PatchToolRelease, ListShowsAndPruneRemovesTheFoldersOfKilledPublishes) {
  ServerTree tree;
  ASSERT_TRUE(tree.Publish("r1"));
  ASSERT_EQ(tree.Switch("r1").exit_code, 0);
  // Long enough to copy that the staging folder is seen while it works.
  const std::string game = tree.dir / "game-big";
  ASSERT_TRUE(PutFile(game + "/readme.txt", "big\n"));
  const int big = open((game + "/big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(big, 0);
  // Extending an empty file gives 512 MiB of zeros without writing them, which commonly takes
  // almost no disk space, while publish still has to read them all.
  ASSERT_EQ(ftruncate(big, 512 << 20), 0);
  close(big);
  RunningTool publish =
      StartPatchTool({"publish", game, tree.releases + "/big", "--key", TestSecretKeyPath()});
  std::string staging;
  // Looks about once a millisecond for up to 300000 rounds. The end of the folder's name is not
  // known beforehand, so the prefix is searched for and the full name kept for the checks below.
  for (int waited_ms = 0; staging.empty() && waited_ms < 300000; waited_ms += 1) {
    for (const std::string& entry : ListTree(tree.releases)) {
      if (entry.find(".big.staging-") == 0 && entry.find('/') == std::string::npos) staging = entry;
    }
    if (staging.empty()) usleep(1000);
  }
  ASSERT_FALSE(staging.empty());
  // A stopped process keeps its open files and locks. Publish therefore still counts as running
  // but can't finish while list and prune look at its folder.
  ASSERT_EQ(kill(publish.pid, SIGSTOP), 0);  // still holding its folder
  const ToolRun running = RunPatchTool({"release", "list", tree.releases, tree.link});
  EXPECT_NE(ListLine(running.out, staging).find("working folder of a running publish"),
            std::string::npos)
      << running.out;
  // A count of 5 is more than there are releases, so whatever is deleted here or in the later
  // prune is deleted as a leftover and not for its age.
  const ToolRun kept =
      RunPatchTool({"release", "prune", tree.releases, tree.link, "--keep", "5"});
  EXPECT_NE(kept.out.find("kept \"" + staging + "\""), std::string::npos) << kept.out;
  EXPECT_TRUE(PathExists(tree.releases + "/" + staging));

  // SIGKILL also ends a stopped process. It gets no chance to tidy up, and the system drops its
  // locks, which is how the folder becomes a leftover.
  ASSERT_EQ(kill(publish.pid, SIGKILL), 0);
  FinishPatchTool(&publish);
  // And a prune killed while it removed a release.
  ASSERT_TRUE(PutFile(tree.releases + "/.r0.pruning-a1b2c3/release/manifest.txt", "x"));
  const ToolRun left = RunPatchTool({"release", "list", tree.releases, tree.link});
  EXPECT_NE(ListLine(left.out, staging).find("left by a publish that no longer runs"),
            std::string::npos)
      << left.out;
  EXPECT_NE(ListLine(left.out, ".r0.pruning-a1b2c3").find("left by a prune"), std::string::npos)
      << left.out;
  const ToolRun pruned =
      RunPatchTool({"release", "prune", tree.releases, tree.link, "--keep", "5"});
  EXPECT_EQ(pruned.exit_code, 0) << pruned.err;
  EXPECT_NE(pruned.out.find("removed \"" + staging + "\""), std::string::npos) << pruned.out;
  std::set<std::string> remaining;
  for (const std::string& entry : ListTree(tree.releases)) {
    if (entry.find('/') == std::string::npos) remaining.insert(entry);
  }
  // Neither leftover remains, and "big" did not turn into a release, since its publish was killed
  // before it finished.
  EXPECT_EQ(remaining, (std::set<std::string>{"r1"}));
}
