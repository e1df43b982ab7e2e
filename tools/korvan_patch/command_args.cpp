/*
 * Sorts a command's arguments into positionals and named option values, following the table of
 * options the caller passes in. Commands enter through ReadCommandLine, whose result steers them:
 * an exit code means stop now, nullopt means go on and look values up in the filled CommandArgs.
 * Parsing ends at the first error, which has been printed by then.
 */
#include "command_args.h"

#include <cstdio>

#include "tool_output.h"

namespace {

const OptionSpec* FindSpec(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& spec : specs) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

}  // namespace

bool ParseCommandArgs(const char* command, int argc, char** argv, int first,
                      const std::vector<OptionSpec>& specs, CommandArgs* out) {
  bool options_ended = false;
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is too short to be an option and stays a positional, as does everything after
    // "--".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      out->positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      out->help = true;
      continue;
    }
    if (arg.compare(0, 2, "--") != 0) {
      ToolError("%s: unknown option %s (see korvan-patch %s --help)", command,
                Quoted(arg).c_str(), command);
      return false;
    }
    std::string name = arg.substr(2);
    std::string value;
    bool inline_value = false;
    // Only the first '=' splits: "--key=a=b" gives the name "key" and the value "a=b".
    size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      inline_value = true;
    }
    const OptionSpec* spec = FindSpec(specs, name);
    if (spec == nullptr) {
      ToolError("%s: unknown option %s (see korvan-patch %s --help)", command,
                Quoted("--" + name).c_str(), command);
      return false;
    }
    if (out->options.count(name) != 0) {
      ToolError("%s: option --%s given twice", command, name.c_str());
      return false;
    }
    if (!spec->takes_value) {
      if (inline_value) {
        ToolError("%s: option --%s takes no value", command, name.c_str());
        return false;
      }
    } else if (!inline_value) {
      if (i + 1 >= argc) {
        ToolError("%s: option --%s needs a value", command, name.c_str());
        return false;
      }
      // Taken whatever it looks like, so in "--key --help" the value is "--help" and no help is
      // shown.
      value = argv[++i];
    }
    if (spec->takes_value && value.empty() && !spec->may_be_empty) {
      ToolError("%s: option --%s needs a non-empty value", command, name.c_str());
      return false;
    }
    out->options[name] = value;
  }
  return true;
}

bool HasOption(const CommandArgs& args, const char* name) { return args.options.count(name) != 0; }

const std::string& OptionValue(const CommandArgs& args, const char* name) {
  // Static, so the returned reference outlives the call. An absent option and an empty one look
  // alike here; HasOption tells them apart.
  static const std::string kEmpty;
  auto found = args.options.find(name);
  return found == args.options.end() ? kEmpty : found->second;
}

std::optional<int> ReadCommandLine(const char* command, int argc, char** argv, int first,
                                   const std::vector<OptionSpec>& specs, const char* help,
                                   CommandArgs* out) {
  if (!ParseCommandArgs(command, argc, argv, first, specs, out)) return kExitUsage;
  // Reached only after the whole line parsed, so a bad option beside --help still ends in
  // kExitUsage.
  if (!out->help) return std::nullopt;
  std::fputs(help, stdout);
  return kExitOk;
}
