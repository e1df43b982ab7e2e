#include "core/extended_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ExtendedCase {
  const wchar_t* path;
  const wchar_t* extended;
};

TEST(ExtendedLengthPath, PrefixesFullPathsAndLeavesTheRest) {
  const ExtendedCase cases[] = {
      // Drive paths.
      {L"C:\\Games\\Korvan\\pack\\x.pck", L"\\\\?\\C:\\Games\\Korvan\\pack\\x.pck"},
      {L"z:\\tmp\\game", L"\\\\?\\z:\\tmp\\game"},
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"C:/", L"\\\\?\\C:\\"},
      {L"C:\\Games\\", L"\\\\?\\C:\\Games\\"},
      // Forward slashes, as a manifest path joined below the folder may carry.
      {L"C:/Games/Korvan/pack/x.pck", L"\\\\?\\C:\\Games\\Korvan\\pack\\x.pck"},
      {L"C:\\Games\\Korvan/data/my file.txt", L"\\\\?\\C:\\Games\\Korvan\\data\\my file.txt"},
      // What the system would have cleaned up, since the prefix stops it doing so.
      {L"C:\\Games\\\\Korvan\\\\\\x", L"\\\\?\\C:\\Games\\Korvan\\x"},
      {L"C:\\Games\\.\\Korvan\\.\\x", L"\\\\?\\C:\\Games\\Korvan\\x"},
      {L"C:\\Games\\Old\\..\\Korvan\\x", L"\\\\?\\C:\\Games\\Korvan\\x"},
      {L"C:\\..\\..\\x", L"\\\\?\\C:\\x"},
      {L"C:\\a\\..", L"\\\\?\\C:\\"},
      {L"C:\\..a\\b..\\...c", L"\\\\?\\C:\\..a\\b..\\...c"},
      // UNC shares.
      {L"\\\\server\\share\\Korvan\\x.pck", L"\\\\?\\UNC\\server\\share\\Korvan\\x.pck"},
      {L"//server/share/Korvan/x.pck", L"\\\\?\\UNC\\server\\share\\Korvan\\x.pck"},
      {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share"},
      {L"\\\\server\\share\\a\\..\\..\\..\\x", L"\\\\?\\UNC\\server\\share\\x"},
      // Already extended, or a device: passed on exactly.
      {L"\\\\?\\C:\\Games\\Korvan\\x", L"\\\\?\\C:\\Games\\Korvan\\x"},
      {L"\\\\?\\C:\\Games/odd\\..\\x", L"\\\\?\\C:\\Games/odd\\..\\x"},
      {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
      {L"\\\\.\\COM1", L"\\\\.\\COM1"},
      // Relative: only the system knows what they are relative to.
      {L"config\\launcher_cache.txt", L"config\\launcher_cache.txt"},
      {L"pack/x.pck", L"pack/x.pck"},
      {L"..\\x", L"..\\x"},
      {L"C:x.pck", L"C:x.pck"},
      {L"\\Games\\x", L"\\Games\\x"},
      {L"", L""},
  };
  for (const ExtendedCase& c : cases) {
    EXPECT_EQ(ExtendedLengthPath(c.path), c.extended) << c.path;
    // Once extended, a path stays as it is.
    EXPECT_EQ(ExtendedLengthPath(ExtendedLengthPath(c.path)), c.extended) << c.path;
    const std::wstring in(c.path);
    EXPECT_EQ(IsExtendablePath(in), in != c.extended || in.rfind(L"\\\\?\\", 0) == 0) << c.path;
  }
}

TEST(ExtendedLengthPath, KeepsEveryCharacterOfADeepPath) {
  // A 240-byte manifest path below a folder of 200 characters: past the
  // classic limit, and nothing of it may be cut or altered.
  const std::wstring folder = L"C:\\" + std::wstring(196, L'f');
  const std::wstring rel = std::wstring(119, L'x') + L"/" + std::wstring(120, L'y') + L".korpart";
  const std::wstring extended = ExtendedLengthPath(folder + L"\\" + rel);
  std::wstring expected = L"\\\\?\\" + folder + L"\\" + rel;
  expected[expected.size() - 8 - 121] = L'\\';
  EXPECT_EQ(extended, expected);
  EXPECT_GT(extended.size(), 260u);
}

}  // namespace
