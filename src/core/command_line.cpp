/*
 * Turns the process's command line into an argument list and searches it for switches, starting at
 * index 1 because item 0 is the program.
 */
#include "core/command_line.h"

#include <windows.h>
#include <shellapi.h>

ScreenshotRequest screenshot_request;

void ParseShotArguments(const std::vector<std::wstring>& args, ScreenshotRequest& request) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] != L"--shot") continue;
    std::wstring* targets[] = {&request.output_path, &request.state_name, &request.language_code};
    // "--shot a.png home" sets the path and the state and leaves the language as it was.
    for (size_t k = 0; k < 3 && i + 1 + k < args.size(); ++k) *targets[k] = args[i + 1 + k];
  }
}

bool HasArgument(const std::vector<std::wstring>& args, const wchar_t* argument) {
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == argument) return true;
  return false;
}

std::vector<std::wstring> ProcessArguments() {
  std::vector<std::wstring> args;
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  // A failed split gives an empty list, which both searches above accept.
  if (!list) return args;
  for (int i = 0; i < count; ++i) args.emplace_back(list[i]);
  LocalFree(list);
  return args;
}
