// korvan-patch release refresh SERVED_LINK --release-key FILE [--valid-for DURATION]
//
// Signs the served release's record again, numbered above every record
// issued before and with a new expiry, and puts it in place of the old one
// in one rename. Meant for a daily cron: launchers refuse a record past its
// expiry, so a release served for longer than a record's lifetime needs one.
// Nothing but release.txt (and the history beside the link) changes; the
// release's files are not read again (switch verified them), only its
// manifest and signature, which the record names.
#include <cstdio>
#include <optional>
#include <string>

#include "bucket_commands.h"
#include "command_args.h"
#include "commands.h"
#include "record_folder.h"
#include "release_options.h"
#include "release_record_steps.h"
#include "s3_client.h"
#include "served_link.h"
#include "tool_output.h"

namespace {

const char kRefreshHelp[] =
    "usage: korvan-patch release refresh SERVED_LINK|s3://BUCKET/PREFIX/ --release-key FILE\n"
    "                                    [--valid-for DURATION]\n"
    "                                    [--public-key HEX] [--wait SECONDS]\n"
    "\n"
    "Signs a new release record for the release SERVED_LINK serves: the next\n"
    "sequence number, valid for DURATION from now (90s, 45m, 12h, 30d; 3d unless\n"
    "--valid-for says otherwise), naming the same manifest. Run it from a daily cron,\n"
    "so the record players read never expires. The served release must trust the\n"
    "release key given (publish --release-public); its manifest is checked with the\n"
    "patch key (--public-key, else the one the last switch recorded, else the one\n"
    "the release's launcher trusts). Takes its turn with switch, rollback and prune\n"
    "on the lock beside SERVED_LINK.\n"
    "\n"
    "options:\n"
    "  --release-key FILE  release_key.secret from korvan-patch keygen --release\n"
    "  --valid-for DURATION  how long the new record stays valid (default 3d, at most 366d)\n"
    "  --public-key HEX  the patch key, 64 lowercase hex digits\n"
    "  --wait SECONDS    how long to wait for another release command (0: not at all)\n"
    "  -h, --help        show this text\n";

}  // namespace

int RunReleaseRefresh(int argc, char** argv) {
  CommandArgs args;
  if (const std::optional<int> done = ReadCommandLine(
          "release refresh", argc, argv, 3,
          {{"release-key", true}, {"valid-for", true}, {"public-key", true}, {"wait", true}},
          kRefreshHelp, &args))
    return *done;
  if (args.positionals.size() != 1) {
    ToolError("release refresh needs exactly SERVED_LINK (got %zu arguments)", args.positionals.size());
    return kExitUsage;
  }
  if (IsBucketArgument(args.positionals[0])) {
    BucketCommandOptions bucket;
    if (!ReadBucketOptions(args, args.positionals[0], "release refresh", &bucket)) return kExitUsage;
    return BucketRefresh(args.positionals[0], args, bucket);
  }
  ServedLink link;
  std::string error;
  if (!ResolveServedLink(args.positionals[0], &link, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  FolderLock lock;
  int exit_code = kExitFailed;
  if (!LockServedLink(args, link, "release refresh", &lock, &exit_code)) return exit_code;
  // Read once no switch can move the link any more.
  LinkState state;
  std::string text;
  if (!InspectServedLink(link, &state, &text, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  const std::string served_real = state == LinkState::kLink ? ResolveLinkText(link, text) : std::string();
  if (served_real.empty()) {
    ToolError("%s serves no release folder (it is %s); switch to one first with release switch",
              Quoted(link.given).c_str(),
              state == LinkState::kMissing      ? "missing"
              : state == LinkState::kRealFolder ? "a real folder, not a symbolic link"
                                                : "a link that leads nowhere");
    return kExitFailed;
  }
  RecordSigning signing;
  if (!TakeRecordSigning(args, link, served_real, "release refresh", &signing, &exit_code))
    return exit_code;
  std::string public_key;
  if (!FindPatchKey(args, link, served_real, "release refresh", &public_key)) return kExitUsage;
  RemoveRecordLeftovers(served_real);
  IssuedRelease issued;
  if (!PrepareReleaseRecord(link, text, served_real, served_real, public_key, signing, &issued) ||
      !KeepReleaseRecord(link, served_real, issued))
    return kExitFailed;
  std::printf("served: %s\n", Quoted(text).c_str());
  PrintReleaseRecord(issued, signing.valid_for);
  return kExitOk;
}
