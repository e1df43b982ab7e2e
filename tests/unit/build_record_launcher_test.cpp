// The launcher executable of this build carries the record of the key and
// URL it was built with, where the publishing tool's reader finds it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/build_config.h"
#include "core/build_record.h"
#include "support/temp_dir.h"
#include "update/signature.h"

namespace {

std::wstring BesideThisTest(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

TEST(LauncherBuildRecord, TheBuiltLauncherCarriesTheKeyAndUrlItUses) {
  std::string exe;
  ASSERT_TRUE(ReadFileBytes(BesideThisTest(L"KorvanLauncher.exe"), &exe));
  BuildRecord record;
  ASSERT_EQ(FindBuildRecord(exe, &record), "");
  EXPECT_EQ(record.key_hex, PatchPublicKey);
  EXPECT_EQ(record.base_url, KORVAN_PATCH_BASE_URL);
}

TEST(LauncherBuildRecord, ProgramsThatAreNotLaunchersCarryNone) {
  std::string exe;
  ASSERT_TRUE(ReadFileBytes(BesideThisTest(L"kt_http_get.exe"), &exe));
  BuildRecord record;
  EXPECT_NE(FindBuildRecord(exe, &record).find("carries no build record"), std::string::npos);
}

}  // namespace
