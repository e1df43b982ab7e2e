// korvan-patch: the operator's tool that makes the signed patches the
// launcher downloads. See docs/publishing.md.
#include <sodium.h>

#include <cstdio>
#include <cstring>

#include "commands.h"
#include "tool_output.h"

namespace {

// Goes to standard output when help was asked for, and to standard error with kExitUsage when no
// command was given.
const char kUsage[] =
    "usage: korvan-patch COMMAND [ARGUMENTS]\n"
    "\n"
    "commands:\n"
    "  keygen [--release] --out DIR           make the patch key pair (or the release key's)\n"
    "  publish GAME_DIR PATCH_DIR --key FILE  publish a game folder as a signed patch\n"
    "          [--release-public HEX_OR_FILE] [--version TEXT] [--replace] [--against OLD_PATCH]\n"
    "  verify PATCH_DIR --public-key HEX      check a patch as the launcher would\n"
    "  release switch|rollback|refresh|list|prune  serve, undo, re-sign, list and delete\n"
    "                                         releases (switch, rollback and refresh sign\n"
    "                                         the release record with --release-key FILE)\n"
    "  diff OLD_PATCH NEW_PATCH               what players of OLD download to reach NEW\n"
    "  launcher-info FILE                     print the key and URL a launcher trusts\n"
    "\n"
    "korvan-patch COMMAND --help shows the details of a command.\n"
    "Exit codes: 0 success, 1 refused or failed, 2 bad command line.\n";

}  // namespace

// Answers the help forms, starts libsodium, then hands the whole argv to the function of the
// command, which finds its own name at index 1.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const char* command = argv[1];
  // A writable array, because the elements of argv are char* and a string literal cannot be one.
  char help_option[] = "--help";
  // argc is at least 2 here, so argv[argc - 1] exists. For "help publish" it is publish, which
  // makes the list program name, publish, --help. The array belongs to main and so stays valid
  // while the command runs.
  char* help_argv[] = {argv[0], argv[argc - 1], help_option, nullptr};
  if (std::strcmp(command, "help") == 0 && argc == 3) {
    // "help publish" is "publish --help".
    argv = help_argv;
    argc = 3;
    command = argv[1];
  } else if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 ||
             std::strcmp(command, "help") == 0) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // libsodium has to be initialised before its other functions are used. A repeated call returns
  // 1, which is no error, so only negative values count as failure.
  if (sodium_init() < 0) {
    ToolError("libsodium cannot be initialised");
    return kExitFailed;
  }
  if (std::strcmp(command, "keygen") == 0) return RunKeygen(argc, argv);
  if (std::strcmp(command, "publish") == 0) return RunPublish(argc, argv);
  if (std::strcmp(command, "verify") == 0) return RunVerify(argc, argv);
  if (std::strcmp(command, "release") == 0) return RunRelease(argc, argv);
  if (std::strcmp(command, "diff") == 0) return RunDiff(argc, argv);
  if (std::strcmp(command, "launcher-info") == 0) return RunLauncherInfo(argc, argv);
  ToolError("unknown command %s; see korvan-patch --help", Quoted(command).c_str());
  return kExitUsage;
}
