// korvan-patch release switch|rollback|list|prune
//
// The served path of the patch server is a symbolic link to one complete
// release folder (see served_link.h). These commands replace the shell
// recipes for moving it: a release is verified in full before it is served,
// the link is replaced in one rename, and what it pointed at before is kept
// in a record beside it so the switch can be undone.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "bucket_commands.h"
#include "command_args.h"
#include "commands.h"
#include "folder_locks.h"
#include "key_files.h"
#include "leftover_folders.h"
#include "object_store.h"
#include "patch_folder.h"
#include "patch_manifest_file.h"
#include "patch_verify.h"
#include "record_folder.h"
#include "release_options.h"
#include "release_record_steps.h"
#include "s3_client.h"
#include "served_link.h"
#include "tool_output.h"
#include "update/release_record.h"

namespace {

// The options of the commands that check a release's signature.
const std::vector<OptionSpec> kKeyOptions = {
    {"public-key", true}, {"allow-development", false}, {"wait", true}};
// And of those that also serve a new release record.
const std::vector<OptionSpec> kServeOptions = {
    {"public-key", true},  {"allow-development", false}, {"wait", true},
    {"release-key", true}, {"valid-for", true},          {"plain-layout", false}};

// Printed on stdout for --help and on stderr when no command word is given; the handlers in this
// file also pass it to ReadCommandLine. The defaults in it (600 s, 3d, 1d) are plain text, so
// changing one in the code means changing it here too.
const char kReleaseHelp[] =
    "usage: korvan-patch release switch SERVED_LINK RELEASE_DIR --release-key FILE\n"
    "                                   [--valid-for DURATION] [--public-key HEX]\n"
    "                                   [--allow-development] [--wait SECONDS]\n"
    "       korvan-patch release rollback SERVED_LINK --release-key FILE [--valid-for DURATION]\n"
    "                                     [--public-key HEX] [--allow-development]\n"
    "                                     [--wait SECONDS]\n"
    "       korvan-patch release refresh SERVED_LINK --release-key FILE [--valid-for DURATION]\n"
    "                                    [--public-key HEX] [--wait SECONDS]\n"
    "       korvan-patch release list RELEASES_DIR [SERVED_LINK] [--public-key HEX]\n"
    "                                 [--allow-development]\n"
    "       korvan-patch release prune RELEASES_DIR SERVED_LINK --keep N [--wait SECONDS]\n"
    "\n"
    "SERVED_LINK is the path the web server serves as /patch/, a symbolic link to\n"
    "one release folder made by publish. Players see either the old release or\n"
    "the new one at every moment of a switch, never a mixture or nothing.\n"
    "Players take a release only through its release record, release.txt: a\n"
    "switch, rollback or refresh signs a new one with the release key, numbered\n"
    "above every record issued before (SERVED_LINK.records keeps count) and\n"
    "valid for DURATION (90s, 45m, 12h, 30d; 3d unless --valid-for says otherwise).\n"
    "Launchers refuse a record with a lower number and one past its expiry: run\n"
    "refresh daily, and switch to releases published with --release-public.\n"
    "\n"
    "switch, rollback, refresh and prune take turns: each holds the lock file\n"
    "\".NAME.lock\" beside SERVED_LINK while it works, and one that finds it held\n"
    "says who holds it and waits (600 s unless --wait says otherwise), then gives\n"
    "up without changing anything. A switch or rollback also gives up when\n"
    "SERVED_LINK changed while it waited or verified: it would undo that change.\n"
    "\n"
    "  switch    verifies RELEASE_DIR exactly as verify does and only then points\n"
    "            SERVED_LINK at it (one rename of a new link over the old one).\n"
    "            Prints the release served before and the new record. Refuses a\n"
    "            release that does not verify, one that does not trust the release\n"
    "            key given, the release already served, and a SERVED_LINK that is a\n"
    "            real folder (it says how to convert that folder). The patch key is\n"
    "            --public-key, else the one the last switch recorded, else the one\n"
    "            the release's launcher trusts.\n"
    "  rollback  switches back to the release served before the last switch, as\n"
    "            recorded in SERVED_LINK.previous, with the same verification. The\n"
    "            key defaults to the one the last switch verified with. A second\n"
    "            rollback undoes the first. Its record is numbered above the one it\n"
    "            replaces, like any switch's.\n"
    "  refresh   signs the served release's record again with the next number and\n"
    "            a new expiry (for a daily cron); nothing else changes.\n"
    "  list      every release folder, oldest first: version line, file count,\n"
    "            total size, whether it verifies (with --public-key, or the key\n"
    "            recorded beside SERVED_LINK), and which one is served or would be\n"
    "            restored by a rollback. Also the hidden working folders of publish\n"
    "            and prune, and whether the command that made each still runs.\n"
    "  prune     deletes the oldest release folders beyond the newest N. The served\n"
    "            release and the one a rollback would restore are never deleted,\n"
    "            nor folders that hold no manifest.txt. Also removes the working\n"
    "            folders left by a publish or prune that no longer runs.\n"
    "\n"
    "On a bucket, s3://BUCKET/PREFIX/ takes the place of SERVED_LINK (list and\n"
    "prune take it alone: the bucket's releases are those switched into it). The\n"
    "credentials come from AWS_ACCESS_KEY_ID, AWS_SECRET_ACCESS_KEY and\n"
    "AWS_SESSION_TOKEN, the place from AWS_REGION and AWS_ENDPOINT_URL. A switch\n"
    "uploads only the objects the bucket lacks (never overwriting one), checks\n"
    "that all are there, and replaces entry.txt last, by a conditional write;\n"
    "prune deletes only objects no kept release and no record a player may still\n"
    "get names. See docs/publishing.md section 10.\n"
    "\n"
    "options:\n"
    "  --release-key FILE  release_key.secret from korvan-patch keygen --release\n"
    "  --valid-for DURATION  how long the new record stays valid (default 3d, at most 366d)\n"
    "  --public-key HEX  64 lowercase hex digits (korvan-patch keygen printed them)\n"
    "  --keep N          how many of the newest releases prune keeps\n"
    "  --plain-layout    (bucket) also write manifest.txt, manifest.sig and files/\n"
    "                    for launchers built before entry.txt existed\n"
    "  --cdn-margin DURATION  (bucket prune) how long past its reach a replaced\n"
    "                    record's objects are kept, e.g. 12h, 2d (default 1d)\n"
    "  --wait SECONDS    how long to wait for another release command (0: not at all)\n"
    "  --allow-development  accept launchers with the development key or a local\n"
    "                    server address, as verify --allow-development does; a\n"
    "                    rollback needs it again when the switch did\n"
    "  -h, --help        show this text\n";

// Gives an empty string when realpath fails, for instance because the path is gone, so callers
// test for empty before using the result. Symbolic links are resolved, which lets two results be
// compared as strings to tell whether they name the same folder.
std::string RealPathOf(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// stat follows symbolic links, so a link to a folder passes here. ListReleases uses lstat instead,
// because there a link must not count as a release.
bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What the link points at now, compared with what this command read before
// it waited or verified: a change means another command (or a hand) moved
// the link meanwhile, and going on would silently undo that.
bool LinkStillReads(const ServedLink& link, const std::string& expected, const char* when) {
  // The callers hold the text they read earlier and pass it as expected; an empty text stands for
  // a link that did not exist.
  LinkState state;
  std::string now_text;
  std::string error;
  if (!InspectServedLink(link, &state, &now_text, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  // The texts are compared as written, not resolved, so a link rewritten to another spelling of
  // the same folder also counts as changed. The state is tested as well: a real folder or other
  // file that appeared where the link was missing is refused even if the text still matches.
  if (now_text == expected && (state == LinkState::kLink || state == LinkState::kMissing)) {
    return true;
  }
  ToolError("%s changed %s: it served %s and now serves %s. Nothing was switched; run the "
            "command again if it is still wanted.",
            Quoted(link.given).c_str(), when,
            expected.empty() ? "nothing" : Quoted(expected).c_str(),
            now_text.empty() ? "nothing" : Quoted(now_text).c_str());
  return false;
}

// Verifies release_real and points the link at it; the common end of switch
// and rollback. current_text is what the link points at now (empty if none).
int SwitchServedLink(const ServedLink& link, const std::string& current_text,
                     const std::string& release_given, const std::string& release_real,
                     const std::string& public_key, bool allow_development,
                     const RecordSigning& signing) {
  // Comes before the cleanup and the verification, so this refusal leaves both the release folder
  // and the link as they were.
  if (release_real.find('\n') != std::string::npos) {
    ToolError("the release folder's path %s holds a line end; rename it",
              Quoted(release_real).c_str());
    return kExitFailed;
  }
  // Never served: an earlier command was cut short writing its record.
  RemoveRecordLeftovers(release_real);
  // The problems are left to print here, unlike in RunList, because the error message below points
  // the user to the problems above it.
  VerifyOptions options;
  options.allow_development = allow_development;
  VerifyOutcome outcome;
  // There are two kinds of failure: a false return means the folder could not be opened and
  // open_error says why, while a release that was opened but is bad returns true with problems
  // above zero. Both must be tested before the release may be served.
  if (!VerifyPatchFolder(release_real, public_key, options, &outcome)) {
    ToolError("cannot open %s: %s", Quoted(release_given).c_str(), outcome.open_error.c_str());
    return kExitFailed;
  }
  if (outcome.problems != 0) {
    ToolError("%s does not verify (%zu problem(s) above); %s still serves %s",
              Quoted(release_given).c_str(), outcome.problems, Quoted(link.given).c_str(),
              current_text.empty() ? "nothing" : Quoted(current_text).c_str());
    return kExitFailed;
  }
  // This one text goes into the link and into the switch record, and is compared with the link
  // again if moving it reports an error. All three must use the same string, or the check after a
  // failed move would misjudge what happened.
  const std::string new_text = LinkTextFor(link, release_real);
  // Verifying can take minutes; the lock keeps korvan-patch out, not a hand.
  if (!LinkStillReads(link, current_text, "while the release was verified")) return kExitFailed;
  // Stays empty on a first switch, and may be empty when the old target cannot be resolved; the
  // carrying step below is skipped in both cases.
  const std::string served_real = current_text.empty() ? std::string() : ResolveLinkText(link, current_text);
  IssuedRelease issued;
  // The record is prepared first and put in the release folder further down, by KeepReleaseRecord.
  // A failure here ends the command while the link still points at the old release.
  if (!PrepareReleaseRecord(link, release_given, release_real, served_real, public_key, signing, &issued))
    return kExitFailed;
  if (!current_text.empty()) {
    // Failing to carry the old objects over is a warning and the switch goes on, since the new
    // release has already verified in full. The note about linked objects appears just when some
    // were linked, so a first switch prints neither message.
    size_t carried = 0;
    std::string carry_error;
    if (!served_real.empty() && !CarryServedObjects(served_real, release_real, &carried, &carry_error)) {
      ToolNote("warning: %s; players whose cache still gives them the entry.txt of %s may fail "
               "to update until it expires", carry_error.c_str(), Quoted(current_text).c_str());
    } else if (carried != 0) {
      ToolNote("linked %zu objects of %s into %s for players whose cache still names it",
               carried, Quoted(current_text).c_str(), Quoted(release_given).c_str());
    }
  }
  RemoveSwitchLeftovers(link);
  // In the release folder before the link points there: players find the
  // new release and its record together.
  if (!KeepReleaseRecord(link, release_real, issued)) return kExitFailed;
  // The switch record is written before the link moves. If the command is stopped between the two,
  // the record names a release the link does not serve, and RunRollback sees that mismatch and
  // refuses. In the opposite order, a stop would leave a moved link with a record of some older
  // switch.
  SwitchRecord record;
  record.previous = current_text;
  record.served = new_text;
  record.public_key = public_key;
  std::string error;
  SwitchRecord earlier;
  bool had_record = false;
  std::string ignored;
  // The earlier record is kept in memory so that it can be put back if the link cannot be moved.
  // One that cannot be read is treated as absent, which does not stop the switch; the failure path
  // then deletes the new record instead of restoring the old one.
  if (!ReadSwitchRecord(link, &earlier, &had_record, &ignored)) had_record = false;
  if (!WriteSwitchRecord(link, record, &error)) {
    ToolError("%s; %s is unchanged", error.c_str(), Quoted(link.given).c_str());
    return kExitFailed;
  }
  // An error here does not settle whether the link moved, so the link is read again and the record
  // is undone just when the link does not hold new_text. If it does, the new record is correct and
  // stays, though the command still reports the error and exits as failed.
  if (!PointServedLink(link, new_text, &error)) {
    LinkState state;
    std::string now_text;
    const bool switched = InspectServedLink(link, &state, &now_text, &ignored) &&
                          state == LinkState::kLink && now_text == new_text;
    if (!switched) {
      // The record must keep describing the switch that is really in place,
      // so that a rollback still undoes it.
      if (had_record) {
        // The result is ignored on purpose of the message: error still holds why the link could
        // not be moved, and that is what the user is told. A failed restore goes to a separate
        // string so it cannot overwrite it.
        WriteSwitchRecord(link, earlier, &ignored);
      } else {
        unlink(RecordPath(link).c_str());
      }
      ToolError("%s; %s is unchanged", error.c_str(), Quoted(link.given).c_str());
    } else {
      ToolError("%s", error.c_str());
    }
    return kExitFailed;
  }
  // These lines are reached after the link has moved, so a script that finds them in the output
  // can rely on the switch having taken place. A first switch prints (none) for the previous
  // release.
  std::printf("previous: %s\n", current_text.empty() ? "(none)" : Quoted(current_text).c_str());
  std::printf("served: %s (%zu files, %s, version %s)\n", Quoted(new_text).c_str(), outcome.files,
              ByteCountText(outcome.bytes).c_str(), Quoted(outcome.version).c_str());
  PrintReleaseRecord(issued, signing.valid_for);
  if (!current_text.empty()) {
    ToolNote("undo with: korvan-patch release rollback %s", link.given.c_str());
  }
  return kExitOk;
}

// The link as it is now; refuses what a switch must never replace.
bool InspectForSwitch(const ServedLink& link, std::string* current_text) {
  // Two states pass: a link, and nothing at all, which is how a first switch starts. Callers take
  // an empty current_text to mean that nothing is served.
  LinkState state;
  std::string error;
  if (!InspectServedLink(link, &state, current_text, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  if (state == LinkState::kRealFolder) {
    ToolError(
        "%s is a real folder, not a symbolic link, so it cannot be switched in one step.\n"
        "  Convert it once: move the folder among the releases and serve it from there,\n"
        "    mv %s RELEASES_DIR/NAME\n"
        "    korvan-patch release switch %s RELEASES_DIR/NAME --public-key HEX\n"
        "  (players see no patch between those two commands), then switch to the new release.",
        Quoted(link.given).c_str(), link.given.c_str(), link.given.c_str());
    return false;
  }
  if (state == LinkState::kOther) {
    ToolError("%s is neither a symbolic link nor missing; move it away first",
              Quoted(link.given).c_str());
    return false;
  }
  return true;
}

// Arguments, folder, signing key and patch key are checked before the lock is taken, so a mistake
// in them is reported without waiting for another command. What another command can change, the
// link and the release folder, is checked again once the lock is held.
int RunSwitch(int argc, char** argv) {
  CommandArgs args;
  if (const std::optional<int> done =
          ReadCommandLine("release switch", argc, argv, 3, kServeOptions, kReleaseHelp, &args))
    return *done;
  if (args.positionals.size() != 2) {
    ToolError(
        "release switch needs SERVED_LINK and RELEASE_DIR (got %zu arguments); see "
        "korvan-patch release --help",
        args.positionals.size());
    return kExitUsage;
  }
  std::string public_key;
  // A --public-key that was given is checked here, ahead of the bucket branch, so a malformed one
  // is a usage error for both kinds of target. Without the option public_key stays empty until
  // FindPatchKey looks for a key.
  if (HasOption(args, "public-key") && !TakePublicKey(args, std::string(), true, &public_key))
    return kExitUsage;
  BucketCommandOptions bucket;
  if (!ReadBucketOptions(args, args.positionals[0], "release switch", &bucket)) return kExitUsage;
  if (IsBucketArgument(args.positionals[0]))
    return BucketSwitch(args.positionals[0], args.positionals[1], args, bucket);
  ServedLink link;
  std::string error;
  if (!ResolveServedLink(args.positionals[0], &link, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  const std::string& release_given = args.positionals[1];
  // An early answer for a mistyped path, before any waiting. It does not replace the same test
  // under the lock, since the folder can disappear during the wait.
  if (!IsFolder(release_given)) {
    ToolError("RELEASE_DIR %s is not a folder", Quoted(release_given).c_str());
    return kExitFailed;
  }
  RecordSigning signing;
  // Set to the general failure code beforehand; TakeRecordSigning can put a more fitting code in
  // it, and that is what the command returns.
  int signing_exit = kExitFailed;
  if (!TakeRecordSigning(args, link, release_given, "release switch", &signing, &signing_exit))
    return signing_exit;
  if (!FindPatchKey(args, link, release_given, "release switch", &public_key)) return kExitUsage;
  // Read before any wait: a switch that finds the link moved by another one
  // meanwhile gives up rather than replace a release it never saw.
  std::string current_text;
  if (!InspectForSwitch(link, &current_text)) return kExitFailed;
  // Declared at function level so that it lives until RunSwitch returns and thus covers the
  // verification, the records and the move of the link in SwitchServedLink. Moving it into a
  // narrower scope would let another release command in halfway.
  FolderLock lock;
  int exit_code = kExitFailed;
  if (!LockServedLink(args, link, "release switch", &lock, &exit_code)) return exit_code;
  if (!LinkStillReads(link, current_text, "while this switch waited for its turn")) {
    return kExitFailed;
  }
  // A prune that ran first may have deleted it.
  const std::string release_real = RealPathOf(release_given);
  if (release_real.empty() || !IsFolder(release_real)) {
    ToolError("RELEASE_DIR %s is not a folder (any more); %s is unchanged",
              Quoted(release_given).c_str(), Quoted(link.given).c_str());
    return kExitFailed;
  }
  // Resolved paths are compared, so a relative link text and an absolute argument for the same
  // folder are recognised as equal. Going on would write a switch record whose previous and served
  // ends are the same release, and the way back to the real predecessor would be lost.
  if (!current_text.empty() && ResolveLinkText(link, current_text) == release_real) {
    ToolError("%s already serves %s; nothing to switch", Quoted(link.given).c_str(),
              Quoted(release_given).c_str());
    return kExitFailed;
  }
  return SwitchServedLink(link, current_text, release_given, release_real, public_key,
                          HasOption(args, "allow-development"), signing);
}

// A rollback is a switch to the recorded previous release. If the last switch went from A to B,
// the record holds previous A and served B; this calls SwitchServedLink with A, which writes
// previous B and served A. A second rollback therefore leads to B again.
int RunRollback(int argc, char** argv) {
  CommandArgs args;
  if (const std::optional<int> done =
          ReadCommandLine("release rollback", argc, argv, 3, kServeOptions, kReleaseHelp, &args))
    return *done;
  if (args.positionals.size() != 1) {
    ToolError("release rollback needs exactly SERVED_LINK (got %zu arguments)",
              args.positionals.size());
    return kExitUsage;
  }
  BucketCommandOptions bucket;
  if (!ReadBucketOptions(args, args.positionals[0], "release rollback", &bucket)) return kExitUsage;
  if (IsBucketArgument(args.positionals[0])) {
    return BucketRollback(args.positionals[0], args, bucket);
  }
  ServedLink link;
  std::string error;
  if (!ResolveServedLink(args.positionals[0], &link, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  // Read before the wait for the lock and compared after it. If another switch finished meanwhile,
  // its record would now be the last one, and this rollback would undo a switch the user did not
  // know of.
  LinkState state_before;
  std::string text_before;
  if (!InspectServedLink(link, &state_before, &text_before, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  FolderLock lock;
  int exit_code = kExitFailed;
  if (!LockServedLink(args, link, "release rollback", &lock, &exit_code)) return exit_code;
  if (!LinkStillReads(link, text_before, "while this rollback waited for its turn")) {
    return kExitFailed;
  }
  // Must be read with the lock held, because a switch that is still running rewrites this record
  // before it moves the link.
  SwitchRecord record;
  bool exists = false;
  if (!ReadSwitchRecord(link, &record, &exists, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  if (!exists) {
    ToolError("no switch is recorded beside %s (%s); rollback undoes a release switch",
              Quoted(link.given).c_str(), Quoted(RecordPath(link)).c_str());
    return kExitFailed;
  }
  std::string current_text;
  if (!InspectForSwitch(link, &current_text)) return kExitFailed;
  const std::string current_real = ResolveLinkText(link, current_text);
  // The record is trusted just when its served end is what the link serves now. Both sides are
  // resolved, so a different spelling of the same path is no mismatch. With a record of A to B and
  // a link set by hand to C, going back to A would undo something other than that switch.
  if (current_text.empty() || current_real != ResolveLinkText(link, record.served)) {
    ToolError(
        "%s serves %s, but the last recorded switch was to %s: that switch did not "
        "finish, or the link was changed by hand. Nothing to roll back; use release switch.",
        Quoted(link.given).c_str(), current_text.empty() ? "nothing" : Quoted(current_text).c_str(),
        Quoted(record.served).c_str());
    return kExitFailed;
  }
  // SwitchServedLink stores an empty previous when no link existed before, so the record exists
  // but has nothing to go back to.
  if (record.previous.empty()) {
    ToolError("the last switch of %s was its first; there is no earlier release to go back to",
              Quoted(link.given).c_str());
    return kExitFailed;
  }
  // The recorded text is resolved by the same rules as a link text, and the folder is checked
  // because it can have been deleted since the switch.
  const std::string previous_real = ResolveLinkText(link, record.previous);
  if (previous_real.empty() || !IsFolder(previous_real)) {
    ToolError("the release served before, %s, no longer exists", Quoted(record.previous).c_str());
    return kExitFailed;
  }
  std::string public_key;
  // The recorded key is the fallback when --public-key is absent. It is the key the release now
  // served was verified with, so a previous release signed with a different one needs the option.
  if (!TakePublicKey(args, record.public_key, true, &public_key)) return kExitUsage;
  RecordSigning signing;
  int signing_exit = kExitFailed;
  if (!TakeRecordSigning(args, link, previous_real, "release rollback", &signing, &signing_exit))
    return signing_exit;
  // The text from the record is passed as the given name, so messages show what the link used to
  // hold, while the resolved path is what gets verified and served.
  return SwitchServedLink(link, current_text, record.previous, previous_real, public_key,
                          HasOption(args, "allow-development"), signing);
}

struct ReleaseInfo {
  // The bare folder name, without the path of the releases folder; it is also the tie-breaker when
  // two releases have the same publish time.
  std::string name;
  // The resolved path, empty if it could not be resolved. MarkServed and prune compare this one,
  // not the name.
  std::string real;
  // The sort key of the list, in seconds as TimeText takes them; prune's idea of newest rests on
  // it.
  long long published = 0;
  bool is_patch = false;  // holds a manifest.txt
  // False with is_patch true means that a manifest is there but could not be read. The list shows
  // question marks for such a release, and prune still counts it.
  bool parsed = false;
  PatchManifest manifest;
  // The sum of the sizes named in the manifest, not a measurement of the files on disk.
  uint64_t bytes = 0;
  bool served = false;
  bool rollback = false;
};

// Every folder directly inside releases_dir except hidden ones (publish's
// staging folders, prune's folders being removed), oldest first.
bool ListReleases(const std::string& releases_dir, std::vector<ReleaseInfo>* releases) {
  // Returns false just when the folder itself cannot be opened. An entry inside that cannot be
  // examined is passed over without a message.
  DIR* folder = opendir(releases_dir.c_str());
  if (folder == nullptr) {
    ToolError("cannot open RELEASES_DIR %s: %s", Quoted(releases_dir).c_str(),
              ErrnoText(errno).c_str());
    return false;
  }
  for (struct dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
    const std::string name = entry->d_name;
    // This also drops the entries . and .. that readdir returns.
    if (name.empty() || name[0] == '.') continue;
    ReleaseInfo info;
    info.name = name;
    const std::string path = releases_dir + "/" + name;
    struct stat st;
    // With lstat a symbolic link is not a folder, so a served link kept among the releases is not
    // listed as a further release, and prune cannot count or delete it as one.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    info.real = RealPathOf(path);
    struct stat manifest_st;
    // The presence of the manifest is enough here, whatever it contains. Prune works on folders
    // with this flag, so a folder without a manifest is left alone.
    info.is_patch = lstat((path + "/manifest.txt").c_str(), &manifest_st) == 0;
    info.published = PatchPublishTime(path);
    std::string error;
    info.parsed = info.is_patch && ReadPatchManifest(path, &info.manifest, &error);
    for (const ManifestEntry& e : info.manifest.entries) info.bytes += e.size;
    releases->push_back(info);
  }
  closedir(folder);
  // Names within one folder are unique, so falling back on the name gives equal publish times a
  // fixed order. Without it, which of two such releases prune deletes could differ between runs.
  std::sort(releases->begin(), releases->end(), [](const ReleaseInfo& a, const ReleaseInfo& b) {
    return a.published != b.published ? a.published < b.published : a.name < b.name;
  });
  return true;
}

// What the link serves and what a rollback would restore, as real paths.
struct ServedState {
  // Empty when nothing is served or the link's target cannot be resolved.
  std::string served_real;
  // Filled just when the link still serves what the last switch recorded, the same condition
  // RunRollback sets before it goes back.
  std::string rollback_real;
  std::vector<std::string> recorded_real;  // both ends of the last recorded switch
  // The key the last switch verified with; list falls back on it when --public-key is not given.
  std::string recorded_key;
};

bool ReadServedState(const ServedLink& link, ServedState* state) {
  std::string error;
  LinkState link_state;
  std::string text;
  if (!InspectServedLink(link, &link_state, &text, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  // A served path that is still a real folder counts as serving itself, so list can mark it and
  // prune spares it if it lies among the releases. In the other states served_real stays empty.
  if (link_state == LinkState::kLink) state->served_real = ResolveLinkText(link, text);
  if (link_state == LinkState::kRealFolder) state->served_real = RealPathOf(link.path);
  SwitchRecord record;
  bool exists = false;
  if (!ReadSwitchRecord(link, &record, &exists, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  if (exists) {
    state->recorded_key = record.public_key;
    // An end that is empty, as previous is after a first switch, or that no longer resolves is
    // left out. The recorded paths therefore hold no empty string that an unresolved release could
    // match.
    for (const std::string& end : {record.previous, record.served}) {
      const std::string real = ResolveLinkText(link, end);
      if (!real.empty()) state->recorded_real.push_back(real);
    }
    // With a record of A to B and a link changed by hand to C, rollback_real stays empty, yet A
    // and B are both in recorded_real. Prune then keeps all three, although a rollback would
    // refuse.
    if (!state->served_real.empty() && state->served_real == ResolveLinkText(link, record.served)) {
      state->rollback_real = ResolveLinkText(link, record.previous);
    }
  }
  return true;
}

// The tests for empty matter because a release whose path could not be resolved has an empty real
// as well; two empty strings would otherwise mark it as served.
void MarkServed(const ServedState& state, std::vector<ReleaseInfo>* releases) {
  for (ReleaseInfo& info : *releases) {
    info.served = !state.served_real.empty() && info.real == state.served_real;
    info.rollback = !state.rollback_real.empty() && info.real == state.rollback_real;
  }
}

// Formats in UTC, as the table heading says: 0 gives 1970-01-01 00:00. A time gmtime_r cannot
// convert gives a question mark.
std::string TimeText(long long seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm parts;
  char text[32] = "?";
  if (gmtime_r(&t, &parts) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

// What players' launchers will make of the served release's record.
void NoteServedRecord(const std::string& served_real) {
  ReleaseFiles files;
  std::string error;
  ReleaseRecord record;
  // A folder whose files cannot be read and one without release.txt get the same note, and a
  // release.txt that does not parse gets its own. None of this changes the exit code of list.
  if (!ReadReleaseFiles(served_real, &files, &error) || !files.record) {
    ToolNote("the served release has no release record (release.txt): launchers that ever took "
             "one install nothing from it; give it one with release switch or release refresh");
  } else if (!ParseReleaseRecord(*files.record, &record)) {
    ToolNote("the served release's release.txt is not a release record (korvan-patch verify says more)");
  } else {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // A record counts as expired once it is past its expiry by more than kReleaseClockSkewSeconds.
    // Within that allowance the note shows the expiry time without the warning.
    const bool expired = now > record.expires && now - record.expires > kReleaseClockSkewSeconds;
    ToolNote("served release record: sequence %llu, valid until %s%s",
             static_cast<unsigned long long>(record.sequence), UtcTimeText(record.expires).c_str(),
             expired ? " (EXPIRED: launchers install nothing until release refresh)" : "");
  }
}

// On a releases folder this reads without calling LockServedLink, so it does not wait for a
// running switch. The table shows what was found at the moment of reading, and a release can be
// deleted while it is being verified.
int RunList(int argc, char** argv) {
  CommandArgs args;
  if (const std::optional<int> done =
          ReadCommandLine("release list", argc, argv, 3, kKeyOptions, kReleaseHelp, &args))
    return *done;
  if (args.positionals.empty() || args.positionals.size() > 2) {
    ToolError("release list needs RELEASES_DIR and optionally SERVED_LINK (got %zu arguments)",
              args.positionals.size());
    return kExitUsage;
  }
  BucketCommandOptions bucket;
  // The last positional decides whether this is about a bucket, with one argument or two. A bucket
  // is not combined with a releases folder, so after the check below positionals[0] is the bucket
  // itself.
  if (!ReadBucketOptions(args, args.positionals.back(), "release list", &bucket)) return kExitUsage;
  if (IsBucketArgument(args.positionals.back())) {
    if (!BucketTakesNoReleasesDir(args, "release list")) return kExitUsage;
    if (!TakePublicKey(args, std::string(), false, &bucket.public_key)) return kExitUsage;
    return BucketList(args.positionals[0], bucket);
  }
  // Without SERVED_LINK this stays empty: no release is marked as served or rollback, and there is
  // no recorded key to fall back on.
  ServedState served;
  if (args.positionals.size() == 2) {
    ServedLink link;
    std::string error;
    if (!ResolveServedLink(args.positionals[1], &link, &error)) {
      ToolError("%s", error.c_str());
      return kExitFailed;
    }
    if (!ReadServedState(link, &served)) return kExitFailed;
  }
  std::string public_key;
  // Unlike for a switch, the key may be missing here; public_key is then empty and the releases
  // are listed without being verified.
  if (!TakePublicKey(args, served.recorded_key, false, &public_key)) return kExitUsage;
  std::vector<ReleaseInfo> releases;
  if (!ListReleases(args.positionals[0], &releases)) return kExitFailed;
  MarkServed(served, &releases);

  std::vector<std::vector<std::string>> rows = {
      {"release", "published (UTC)", "version", "files", "size", "verifies", "state"}};
  for (const ReleaseInfo& info : releases) {
    std::string verifies = "no key given";
    if (!info.is_patch) {
      verifies = "not a patch";
    } else if (!public_key.empty()) {
      VerifyOptions options;
      // Problems and progress are silenced because the result goes into one cell of the table;
      // just the number of problems is shown.
      options.print_problems = false;
      options.show_progress = false;
      options.allow_development = HasOption(args, "allow-development");
      VerifyOutcome outcome;
      const bool opened =
          VerifyPatchFolder(args.positionals[0] + "/" + info.name, public_key, options, &outcome);
      verifies = !opened ? "cannot open"
                 : outcome.problems == 0
                     ? "yes"
                     : "NO (" + std::to_string(outcome.problems) + " problem(s))";
    }
    // A dash marks a manifest that was read but names no version, a question mark one that could
    // not be read. A folder that is both served and the rollback target is shown as served.
    rows.push_back({Quoted(info.name), TimeText(info.published),
                    info.parsed ? (info.manifest.version.empty() ? std::string("-")
                                                                 : Quoted(info.manifest.version))
                                : std::string("?"),
                    info.parsed ? std::to_string(info.manifest.entries.size()) : std::string("?"),
                    info.parsed ? ByteCountText(info.bytes) : std::string("?"), verifies,
                    info.served     ? "served"
                    : info.rollback ? "rollback"
                                    : ""});
  }
  // ListReleases skips hidden folders, so the working folders are looked up separately and added
  // after the releases.
  const std::vector<LeftoverFolder> leftovers = FindLeftoverFolders(args.positionals[0]);
  for (const LeftoverFolder& leftover : leftovers) {
    rows.push_back({Quoted(leftover.name), TimeText(leftover.modified), "-", "-",
                    ByteCountText(leftover.bytes), "-",
                    leftover.in_use ? std::string("working folder of a running ") + leftover.made_by
                                    : std::string("left by a ") + leftover.made_by +
                                          " that no longer runs (prune removes it)"});
  }
  PrintTable(rows, {3, 4});  // numbers line up on the right
  if (releases.empty()) ToolNote("no release folders in %s", Quoted(args.positionals[0]).c_str());
  if (!served.served_real.empty()) NoteServedRecord(served.served_real);
  return kExitOk;
}

// Takes digits alone, so -1, +3 and an empty text are refused. The limit of six characters caps
// the value at 999999, which strtoul converts without overflow and which keeps the sum in
// RunPrune's test for newest small. Zero is valid: no release is then kept for its age, just those
// that are served or recorded.
bool ParseKeep(const std::string& text, size_t* keep) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *keep = static_cast<size_t>(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}

// Deletes nothing until --keep has been read, the lock is held and the served state is known; an
// error in any of these ends the command first. After that a single failure no longer stops it,
// and the remaining folders are still handled.
int RunPrune(int argc, char** argv) {
  CommandArgs args;
  if (const std::optional<int> done =
          ReadCommandLine("release prune", argc, argv, 3,
                          {{"keep", true}, {"wait", true}, {"cdn-margin", true}}, kReleaseHelp,
                          &args))
    return *done;
  // The test for an empty list must come first, since back() on an empty vector is undefined.
  if (!args.positionals.empty() && IsBucketArgument(args.positionals.back())) {
    BucketCommandOptions bucket;
    if (!BucketTakesNoReleasesDir(args, "release prune") ||
        !ReadBucketOptions(args, args.positionals.back(), "release prune", &bucket))
      return kExitUsage;
    if (!HasOption(args, "keep") || !ParseKeep(OptionValue(args, "keep"), &bucket.keep)) {
      ToolError("release prune needs --keep N, the number of newest releases to keep");
      return kExitUsage;
    }
    return BucketPrune(args.positionals[0], bucket);
  }
  if (args.positionals.size() != 2) {
    ToolError(
        "release prune needs RELEASES_DIR and SERVED_LINK, so that it never deletes the "
        "served release (got %zu arguments)",
        args.positionals.size());
    return kExitUsage;
  }
  size_t keep = 0;
  // There is no default for the number to keep: leaving --keep out is a usage error rather than a
  // guess about what may be deleted.
  if (!HasOption(args, "keep") || !ParseKeep(OptionValue(args, "keep"), &keep)) {
    ToolError("release prune needs --keep N, the number of newest releases to keep");
    return kExitUsage;
  }
  ServedLink link;
  std::string error;
  if (!ResolveServedLink(args.positionals[1], &link, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  // What is served is read only once no switch can change it any more.
  FolderLock lock;
  int exit_code = kExitFailed;
  if (!LockServedLink(args, link, "release prune", &lock, &exit_code)) return exit_code;
  ServedState served;
  // Giving up here is deliberate: with an unreadable link or switch record, prune could not tell
  // which releases it has to spare.
  if (!ReadServedState(link, &served)) return kExitFailed;
  const std::string& releases_dir = args.positionals[0];
  std::vector<ReleaseInfo> releases;
  if (!ListReleases(releases_dir, &releases)) return kExitFailed;
  MarkServed(served, &releases);

  // Holds pointers into releases, so that vector must not grow or be sorted again while this one
  // is in use. Folders without a manifest are left out and take up none of the N places.
  std::vector<const ReleaseInfo*> patches;
  for (const ReleaseInfo& info : releases) {
    if (info.is_patch) patches.push_back(&info);
  }
  // Remembers that something failed while the loops go on; a later success does not set it back.
  int status = kExitOk;
  for (const LeftoverFolder& leftover : FindLeftoverFolders(releases_dir)) {
    // A folder in use belongs to a command still at work, such as a publish, which does not
    // necessarily wait for the lock held here. Deleting it would pull the files away under that
    // command.
    if (leftover.in_use) {
      std::printf("kept %s (a running %s works in it)\n", Quoted(leftover.name).c_str(),
                  leftover.made_by);
      continue;
    }
    if (!RemoveLeftoverFolder(releases_dir, leftover, &error)) {
      ToolError("%s", error.c_str());
      status = kExitFailed;
      continue;
    }
    std::printf("removed %s (%s, left by a %s that no longer runs)\n",
                Quoted(leftover.name).c_str(), ByteCountText(leftover.bytes).c_str(),
                leftover.made_by);
  }
  size_t deleted = 0;
  for (size_t i = 0; i < patches.size(); ++i) {
    const ReleaseInfo& info = *patches[i];
    // The list runs from oldest to newest. With 5 releases and --keep 2, index 3 gives 3 + 2 >= 5
    // and is kept, while index 2 gives 4 and is a candidate. It is written as a sum because
    // patches.size() - keep would wrap around for a keep larger than the count; this way all of
    // them are simply kept.
    const bool newest = i + keep >= patches.size();
    const bool recorded = std::find(served.recorded_real.begin(), served.recorded_real.end(),
                                    info.real) != served.recorded_real.end();
    if (newest) continue;
    // These are kept in addition to the newest N. With 5 releases, --keep 2 and a link serving the
    // oldest, at least 3 remain.
    if (info.served || info.rollback || recorded) {
      std::printf("kept %s (%s)\n", Quoted(info.name).c_str(),
                  info.served     ? "served"
                  : info.rollback ? "rollback"
                                  : "named by the last switch");
      continue;
    }
    // Out of the release names first, so a removal cut short never leaves a
    // half-deleted folder that looks like a release.
    std::string doomed;
    // Declared inside the loop, so each folder being removed has its own lock, which lasts until
    // that round ends. The leading dot in the folder's name keeps ListReleases from taking it for
    // a release.
    FolderLock doomed_lock;
    if (!MakeHeldFolder(releases_dir, releases_dir + "/." + info.name + ".pruning-XXXXXX", &doomed,
                        &doomed_lock, &error)) {
      ToolError("cannot delete %s: %s", Quoted(info.name).c_str(), error.c_str());
      status = kExitFailed;
      continue;
    }
    // The release moves in one step to the name release inside the new hidden folder. If that
    // fails, the hidden folder is still empty, so rmdir is enough to clean up and the release
    // stays where it was.
    if (rename((releases_dir + "/" + info.name).c_str(), (doomed + "/release").c_str()) != 0) {
      ToolError("cannot delete %s: %s", Quoted(info.name).c_str(), ErrnoText(errno).c_str());
      rmdir(doomed.c_str());
      status = kExitFailed;
      continue;
    }
    // Counted as soon as the rename succeeded, since the folder is no longer among the releases
    // even if removing its files fails afterwards. That keeps the final count of remaining
    // releases right.
    ++deleted;
    if (!RemoveFolderTree(doomed)) {
      ToolError("%s is out of the releases but could not be removed completely; delete %s",
                Quoted(info.name).c_str(), Quoted(doomed).c_str());
      status = kExitFailed;
      continue;
    }
    std::printf("deleted %s\n", Quoted(info.name).c_str());
  }
  // Counts folders with a manifest: 5 of them with 2 deleted gives 3 remaining. Folders without
  // one and the removed working folders are not part of either number.
  ToolNote("pruned %zu release(s); %zu remain", deleted, patches.size() - deleted);
  return status;
}

}  // namespace

// The command word is argv[2]; the handlers here pass 3 to ReadCommandLine, the index just after
// it. A new command needs a branch here as well as its lines in the help text.
int RunRelease(int argc, char** argv) {
  const std::string what = argc >= 3 ? argv[2] : "";
  if (what == "switch") return RunSwitch(argc, argv);
  if (what == "rollback") return RunRollback(argc, argv);
  if (what == "list") return RunList(argc, argv);
  if (what == "prune") return RunPrune(argc, argv);
  if (what == "refresh") return RunReleaseRefresh(argc, argv);
  if (what == "--help" || what == "-h") {
    std::fputs(kReleaseHelp, stdout);
    return kExitOk;
  }
  // Calling release with no command word is a usage error, so the help goes to stderr and the exit
  // code is kExitUsage, while --help prints the same text to stdout and succeeds.
  if (what.empty()) {
    std::fputs(kReleaseHelp, stderr);
  } else {
    ToolError("unknown release command %s; see korvan-patch release --help", Quoted(what).c_str());
  }
  return kExitUsage;
}
