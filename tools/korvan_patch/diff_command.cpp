// korvan-patch diff OLD_PATCH NEW_PATCH
//
// What players will download when NEW_PATCH replaces OLD_PATCH: the files
// that are new, changed and no longer listed, with their sizes. Either may be
// the served link, so a release can be compared with what is live.
#include <cstdio>
#include <optional>
#include <string>

#include "command_args.h"
#include "commands.h"
#include "patch_diff.h"
#include "patch_manifest_file.h"
#include "tool_output.h"

namespace {

const char kDiffHelp[] =
    "usage: korvan-patch diff OLD_PATCH NEW_PATCH\n"
    "\n"
    "Compares the manifests of two published patches (or a release folder and the\n"
    "served link) and prints on standard output the files that are new, changed\n"
    "and no longer listed, with their sizes, and how many bytes a player whose game\n"
    "is up to date with OLD_PATCH downloads to reach NEW_PATCH. Files no longer\n"
    "listed stay on players' disks: the launcher never deletes files.\n"
    "The manifests are read, not verified; run korvan-patch verify for that.\n"
    "\n"
    "options:\n"
    "  -h, --help  show this text\n";

}  // namespace

int RunDiff(int argc, char** argv) {
  CommandArgs args;
  if (const std::optional<int> done =
          ReadCommandLine("diff", argc, argv, 2, {}, kDiffHelp, &args))
    return *done;
  if (args.positionals.size() != 2) {
    ToolError(
        "diff needs OLD_PATCH and NEW_PATCH (got %zu arguments); see korvan-patch diff "
        "--help",
        args.positionals.size());
    return kExitUsage;
  }
  PatchManifest old_manifest;
  PatchManifest new_manifest;
  std::string error;
  if (!ReadPatchManifest(args.positionals[0], &old_manifest, &error) ||
      !ReadPatchManifest(args.positionals[1], &new_manifest, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  PrintPatchDiff(DiffManifests(old_manifest, new_manifest), old_manifest.version,
                 new_manifest.version, stdout);
  return kExitOk;
}
