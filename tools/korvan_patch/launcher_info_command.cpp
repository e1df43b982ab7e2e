// korvan-patch launcher-info FILE
//
// Prints the patch public key and base URL a launcher executable was built
// with, read from its build record, as two lines a script can take apart:
//   key: <64 hex digits>
//   url: <base URL>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "command_args.h"
#include "commands.h"
#include "fd_holder.h"
#include "launcher_file.h"
#include "tool_output.h"

namespace {

const char kLauncherInfoHelp[] =
    "usage: korvan-patch launcher-info FILE\n"
    "\n"
    "Reads the build record of a launcher executable (KorvanLauncher.exe) and\n"
    "prints the patch public key it trusts and the patch base URL it asks, as\n"
    "  key: <64 lowercase hex digits>\n"
    "  url: <base URL>\n"
    "on standard output. Exits with 1 and says why when FILE carries no record\n"
    "(another program, or a launcher built before launchers carried one).\n"
    "\n"
    "options:\n"
    "  -h, --help  show this text\n";

}  // namespace

int RunLauncherInfo(int argc, char** argv) {
  CommandArgs args;
  if (const std::optional<int> done =
          ReadCommandLine("launcher-info", argc, argv, 2, {}, kLauncherInfoHelp, &args))
    return *done;
  if (args.positionals.size() != 1) {
    ToolError(
        "launcher-info needs exactly one FILE (got %zu); see korvan-patch launcher-info "
        "--help",
        args.positionals.size());
    return kExitUsage;
  }
  const std::string& path = args.positionals[0];
  FdHolder file;
  file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) {
    ToolError("cannot open %s: %s", Quoted(path).c_str(), ErrnoText(errno).c_str());
    return kExitFailed;
  }
  LauncherFile launcher;
  std::string problem;
  if (!ReadLauncherFile(file.fd, &launcher, &problem)) {
    ToolError("%s %s", Quoted(path).c_str(), problem.c_str());
    return kExitFailed;
  }
  std::printf("key: %s\nurl: %s\n", launcher.record.key_hex.c_str(),
              launcher.record.base_url.c_str());
  return kExitOk;
}
