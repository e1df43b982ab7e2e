#pragma once
// The small command-line grammar every korvan-patch command shares:
// positional arguments plus "--name VALUE", "--name=VALUE" or "--flag",
// in any order; "--" ends the options; "-h"/"--help" asks for the help text.
#include <map>
#include <optional>
#include <string>
#include <vector>

struct OptionSpec {
  const char* name;  // without the leading "--"
  bool takes_value;
  bool may_be_empty = false;  // an empty value is meaningful (an empty version text)
};

struct CommandArgs {
  std::vector<std::string> positionals;
  std::map<std::string, std::string> options;  // flags map to ""
  bool help = false;
};

// Parses argv[first..argc). Prints a message naming the command and returns
// false for an unknown option, a missing or empty value, or a repeated option.
bool ParseCommandArgs(const char* command, int argc, char** argv, int first,
                      const std::vector<OptionSpec>& specs, CommandArgs* out);

// ParseCommandArgs, then the answer to -h/--help: `help` printed on standard
// output. An exit code when that already ends the command (kExitUsage for a
// bad command line, kExitOk after the help), none when the command goes on.
std::optional<int> ReadCommandLine(const char* command, int argc, char** argv, int first,
                                   const std::vector<OptionSpec>& specs, const char* help,
                                   CommandArgs* out);

bool HasOption(const CommandArgs& args, const char* name);
const std::string& OptionValue(const CommandArgs& args, const char* name);
