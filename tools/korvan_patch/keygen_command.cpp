// korvan-patch keygen [--release] --out DIR
#include <cstdio>
#include <optional>

#include "command_args.h"
#include "commands.h"
#include "key_files.h"
#include "tool_output.h"

namespace {

// The file names are spelled out here, while the notes printed after a run take them from
// kPatchKeyFiles and kReleaseKeyFiles, so a renamed key file has to change in both places.
const char kKeygenHelp[] =
    "usage: korvan-patch keygen [--release] --out DIR\n"
    "\n"
    "Makes a new Ed25519 key pair for signing patches:\n"
    "  DIR/patch_key.secret  the secret key (mode 0600); keep it off the patch server\n"
    "  DIR/patch_key.public  the public key, 64 hex digits\n"
    "With --release, the key pair that signs release records instead:\n"
    "  DIR/release_key.secret  the secret key (mode 0600); it goes on the patch server,\n"
    "                          where release switch, rollback and refresh use it\n"
    "  DIR/release_key.public  the public key, for publish --release-public\n"
    "DIR is created (mode 0700) if it does not exist. Existing key files are never\n"
    "replaced. The public key is printed on standard output: build the launcher you\n"
    "ship for it with scripts/build_release.sh --key <those digits> --url ... --out DIR\n"
    "(docs/publishing.md; the patch key only: the launcher learns the release key from\n"
    "each signed manifest).\n"
    "\n"
    "options:\n"
    "  --out DIR   folder for the two key files\n"
    "  --release   make the release key pair\n"
    "  -h, --help  show this text\n";

}  // namespace

// Checks the command line, has WriteNewKeyPair make and store the pair, then tells the operator
// what to do with each half. Wrong usage returns kExitUsage before anything is written; a failed
// write returns kExitFailed.
int RunKeygen(int argc, char** argv) {
  CommandArgs args;
  // A value here means ReadCommandLine has already settled the run, so its exit code is passed on
  // as it is. Parsing starts at index 2, past the program and command names.
  if (const std::optional<int> done = ReadCommandLine(
          "keygen", argc, argv, 2, {{"out", true}, {"release", false}}, kKeygenHelp, &args))
    return *done;
  if (!args.positionals.empty()) {
    ToolError("keygen takes no arguments besides --out DIR (got %s)",
              Quoted(args.positionals[0]).c_str());
    return kExitUsage;
  }
  if (!HasOption(args, "out")) {
    ToolError("keygen needs --out DIR (the folder for the key files)");
    return kExitUsage;
  }
  const bool release = HasOption(args, "release");
  // Only the file names depend on --release; the same WriteNewKeyPair call makes either pair.
  const KeyFileNames& names = release ? kReleaseKeyFiles : kPatchKeyFiles;
  const std::string folder = OptionValue(args, "out");
  std::string public_hex;
  std::string error;
  if (!WriteNewKeyPair(folder, names, &public_hex, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }

  if (release) {
    ToolNote("wrote %s/%s (it goes on the patch server, readable only by the operator) and "
             "%s/%s", folder.c_str(), names.secret, folder.c_str(), names.public_key);
    ToolNote("publish releases with --release-public %s/%s", folder.c_str(), names.public_key);
  } else {
    ToolNote("wrote %s/%s (keep it secret and backed up) and %s/%s", folder.c_str(), names.secret,
             folder.c_str(), names.public_key);
    ToolNote("build the launcher you ship for this key with: bash scripts/build_release.sh "
             "--key %s --url https://YOUR-SERVER/patch/ --out DIR (see docs/publishing.md)",
             public_hex.c_str());
  }
  std::printf("%s\n", public_hex.c_str());
  // printf may only fill a buffer, so a full disk or a closed pipe can show up first at this
  // flush. The key files already exist by then, and existing ones are never replaced, so a second
  // run needs another DIR.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}
