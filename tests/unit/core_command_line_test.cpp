#include <gtest/gtest.h>

#include <vector>

#include "core/command_line.h"

namespace {

TEST(ParseShotArguments, TakesUpToThreeValuesPerShot) {
  struct Case {
    std::vector<std::wstring> args;
    std::wstring output, state, language;
  } cases[] = {
      {{L"L.exe", L"--shot", L"out.png", L"options", L"en"}, L"out.png", L"options", L"en"},
      {{L"L.exe", L"--shot"}, L"", L"", L""},
      {{L"L.exe", L"--shot", L"only.png"}, L"only.png", L"", L""},
      {{L"L.exe", L"--shot", L"a", L"b", L"c", L"--shot", L"d"}, L"d", L"b", L"c"},
      {{L"L.exe", L"x", L"--SHOT", L"a", L"-shot", L"b"}, L"", L"", L""},
      {{L"--shot", L"a"}, L"", L"", L""},  // the program name is never an option
      // The walk resumes right after each "--shot", so a value may itself be one.
      {{L"L.exe", L"--shot", L"--shot", L"z"}, L"z", L"z", L""},
      {{L"L.exe", L"--shot", L"a", L"b", L"c", L"d", L"e"}, L"a", L"b", L"c"},
  };
  for (const Case& c : cases) {
    ScreenshotRequest request;
    ParseShotArguments(c.args, request);
    EXPECT_EQ(request.output_path, c.output);
    EXPECT_EQ(request.state_name, c.state);
    EXPECT_EQ(request.language_code, c.language);
    EXPECT_FALSE(request.simulate);
  }
}

}  // namespace
