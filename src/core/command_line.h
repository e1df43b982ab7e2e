#pragma once
#include <string>
#include <vector>

// What "--shot" asked for. Filled at start-up, read-only afterwards.
struct ScreenshotRequest {
  std::wstring output_path;    // PNG path, or the file-name prefix of a frames run; empty: off
  std::wstring state_name;     // the screen to stage, or "frames"
  std::wstring language_code;  // a language code to force for this run
  bool simulate = false;       // staged worker status instead of a real run
};

extern ScreenshotRequest screenshot_request;

// Applies every "--shot" of the argument list (argument 0 is the program).
// A later "--shot" overrides only the values it has arguments for.
void ParseShotArguments(const std::vector<std::wstring>& args, ScreenshotRequest& request);

// What a launcher that replaced itself passes to the new one it starts: this
// start is the hand-over, so the new one waits for the old one to end instead
// of taking it for a second start.
inline constexpr wchar_t kHandOverArgument[] = L"--after-self-update";

// Whether any argument after the program's name is exactly `argument`.
bool HasArgument(const std::vector<std::wstring>& args, const wchar_t* argument);

// Splits the process's command line with the system's own rules.
std::vector<std::wstring> ProcessArguments();
