/*
 * Checks how a file's bytes become wide lines, and how UTF-8 bytes become wide text. The line
 * tests write real files into a temporary folder and read them back through ReadTextLines: a table
 * of short byte strings, then files at and just over the size limit, then paths that hold no
 * readable file and a file that is open elsewhere. The conversion test calls Utf8ToWide directly
 * and needs no file.
 */
#include "content/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scoped_handle.h"
#include "support/temp_dir.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";

struct LinesCase {
  const char* name;
  std::string bytes;
  std::vector<std::wstring> lines;
};

TEST(ReadTextLines, Table) {
  // In the first row the mark is dropped, the CR before the LF goes, the padding around b goes,
  // and the last LF starts no further line, which leaves two lines. Literals such as "\xEF\xBB"
  // "a" are split because a hex escape would otherwise take the following letter as another digit.
  const LinesCase cases[] = {
      {"BOM, CR LF, padded line", kBom + "a\r\n  b  \n", {L"a", L"b"}},
      {"empty file", "", {}},
      {"only the BOM", kBom, {}},
      {"only a LF", "\n", {L""}},
      {"no final LF", "a\nb", {L"a", L"b"}},
      {"blank lines kept", "a\n\n\nb\n", {L"a", L"", L"", L"b"}},
      {"spaces and tabs become empty", "a\n \t \t\nb", {L"a", L"", L"b"}},
      {"CR LF throughout", "a\r\n\r\nb\r\n", {L"a", L"", L"b"}},
      {"two final LFs", "a\n\n", {L"a", L""}},
      {"inner spaces and CR kept", "a b\rc\n", {L"a b\rc"}},
      {"BOM inside a line", "a" + kBom + "b\n", {L"a\uFEFFb"}},
      {"second BOM kept", kBom + kBom + "a", {L"\uFEFFa"}},
      {"BOM not at the start", " " + kBom + "a", {L"\uFEFFa"}},
      {"non-breaking space kept", "\xC2\xA0x\xC2\xA0\n", {L"\u00A0x\u00A0"}},
      {"UTF-8 text", "caf\xC3\xA9 \xE2\x82\xAC\n\xF0\x9F\x98\x80", {L"caf\u00E9 \u20AC",
                                                                     L"\U0001F600"}},
      {"invalid byte", "a\xFF" "b", {L"a\uFFFDb"}},
      {"stray continuation byte", "\x80" "x", {L"\uFFFDx"}},
      {"partial BOM", "\xEF\xBB" "a", {L"\uFFFDa"}},
      {"NUL inside a line", std::string("a\0b", 3), {std::wstring(L"a\0b", 3)}},
  };
  TempDir dir;
  const std::wstring path = dir / L"text.txt";
  for (const LinesCase& c : cases) {
    ASSERT_TRUE(WriteFileBytes(path, c.bytes)) << c.name;
    EXPECT_EQ(ReadTextLines(path), c.lines) << c.name;
  }
}

TEST(ReadTextLines, SizeLimitCountsEveryByte) {
  TempDir dir;
  const std::wstring path = dir / L"big.txt";
  // 262144 bytes: 4096 lines of 63 letters and a LF.
  std::string exact;
  for (int i = 0; i < 4096; ++i) exact += std::string(63, static_cast<char>('a' + i % 26)) + "\n";
  ASSERT_EQ(exact.size(), kMaxTextFileBytes);
  ASSERT_TRUE(WriteFileBytes(path, exact));
  const std::vector<std::wstring> lines = ReadTextLines(path);
  ASSERT_EQ(lines.size(), 4096u);
  // 4095 % 26 is 13, so the last line is 63 times the letter n; a text cut short at the end would
  // show here.
  EXPECT_EQ(lines.back(), std::wstring(63, static_cast<wchar_t>(L'a' + 4095 % 26)));

  ASSERT_TRUE(WriteFileBytes(path, exact + "x"));
  EXPECT_TRUE(ReadTextLines(path).empty());

  // The byte-order mark counts towards the limit.
  ASSERT_TRUE(WriteFileBytes(path, kBom + exact.substr(3)));
  // Three bytes leave the first line to make room for the mark: 3 + 262141 is 262144 again, and
  // the number of LFs is unchanged.
  EXPECT_EQ(ReadTextLines(path).size(), 4096u);
  // One byte more than before: 3 + 262142 is 262145, over the limit.
  ASSERT_TRUE(WriteFileBytes(path, kBom + exact.substr(2)));
  EXPECT_TRUE(ReadTextLines(path).empty());
}

TEST(ReadTextLines, MissingOrFolderGivesNothingAndOpenFilesAreRead) {
  TempDir dir;
  EXPECT_TRUE(ReadTextLines(dir / L"missing.txt").empty());
  EXPECT_TRUE(ReadTextLines(dir.path).empty());

  // The patcher or an editor may hold the file open for writing meanwhile.
  const std::wstring path = dir / L"open.txt";
  ASSERT_TRUE(WriteFileBytes(path, "x=1\n"));
  // This handle has write access, so a reader that opens the file without sharing writes would be
  // refused by Windows.
  ScopedHandle writer(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer.valid());
  EXPECT_EQ(ReadTextLines(path), std::vector<std::wstring>{L"x=1"});
}

TEST(Utf8ToWide, Conversions) {
  EXPECT_EQ(Utf8ToWide(""), L"");
  EXPECT_EQ(Utf8ToWide("pt"), L"pt");
  EXPECT_EQ(Utf8ToWide("data/my file.txt"), L"data/my file.txt");
  EXPECT_EQ(Utf8ToWide("\xC3\xA7\xC3\xA3o"), L"\u00E7\u00E3o");
  EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), L"\U0001F600");  // a surrogate pair
  EXPECT_EQ(Utf8ToWide("\xFF"), L"\uFFFD");
  // The length is given because a bare literal would end at the NUL and test the empty string
  // again.
  EXPECT_EQ(Utf8ToWide(std::string("\0", 1)), std::wstring(1, L'\0'));
}

}  // namespace
