/*
 * Checks the conversions between UTF-8 bytes and wide strings, and the splitting of UTF-8 text
 * into trimmed lines. Wide strings are treated as UTF-16 units, so a character above U+FFFF takes
 * two elements whatever the size of wchar_t. Broken input is replaced and the text after it is
 * kept.
 */
#include "content/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Utf8ToWide, EveryBrokenPartIsOneReplacement) {
  struct Case {
    const char* name;
    // The NUL rows pass a length of 3, since a string built from the bare literal would end at the
    // first NUL.
    std::string bytes;
    std::wstring wide;
  };
  const wchar_t r = 0xFFFD;
  // Bytes that begin a valid sequence share one replacement: E2 82 before "a" gives one. A second
  // byte the lead does not allow ends the sequence at once, so ED A0 80 gives three and F4 90 80
  // 80 four.
  const Case cases[] = {
      {"ASCII", "data/a b.txt", L"data/a b.txt"},
      {"two, three and four bytes", "\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80",
       std::wstring{0xE7, 0x20AC, 0xD83D, 0xDE00}},
      {"highest value", "\xF4\x8F\xBF\xBF", std::wstring{0xDBFF, 0xDFFF}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", std::wstring{r, r, r, r}},
      {"encoded surrogate", "\xED\xA0\x80" "a", std::wstring{r, r, r, L'a'}},
      {"overlong two bytes", "\xC0\xAF", std::wstring{r, r}},
      {"overlong three bytes", "\xE0\x80\xAF", std::wstring{r, r, r}},
      {"cut three-byte sequence, then ASCII", "\xE2\x82" "a", std::wstring{r, L'a'}},
      {"cut four-byte sequence at the end", "a\xF0\x9F\x98", std::wstring{L'a', r}},
      {"a lead byte breaks the one before", "\xE2\xC3\xA7", std::wstring{r, 0xE7}},
      {"stray continuation bytes", "\x80\xBF", std::wstring{r, r}},
      {"bytes no form uses", "\xF5\xFF\xFE", std::wstring{r, r, r}},
      {"NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"empty", "", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToWide(c.bytes), c.wide);
  }
}

// The way back, for the tool's messages and the fuzzers' round trips: pairs
// join, anything a decoder would refuse comes out as one replacement.
TEST(WideToUtf8, PairsJoinAndStraySurrogatesAreReplaced) {
  struct Case {
    const char* name;
    std::wstring wide;
    std::string bytes;
  };
  const std::string r = "\xEF\xBF\xBD";
  // D83D DE00 joins as 10000 + (3D << 10) + 200 = 1F600 in hex. With two high surrogates in a row
  // only the first is replaced, as the second still finds its partner.
  const Case cases[] = {
      {"ASCII", L"data/a b.txt", "data/a b.txt"},
      {"two, three and four bytes", std::wstring{0xE7, 0x20AC, 0xD83D, 0xDE00},
       "\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"highest value", std::wstring{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
      {"high surrogate before a letter", std::wstring{0xD83D, L'a'}, r + "a"},
      {"high surrogate before another high one", std::wstring{0xD83D, 0xD83D, 0xDE00},
       r + "\xF0\x9F\x98\x80"},
      {"low surrogate alone", std::wstring{L'a', 0xDE00}, "a" + r},
      {"high surrogate at the end", std::wstring{L'a', 0xD83D}, "a" + r},
      {"NUL", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
      {"empty", L"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideToUtf8(c.wide), c.bytes);
  }
}

TEST(SplitTextLines, LinesAreSplitAtLfAndTrimmed) {
  // The byte order mark is its own literal because "a" is a hex digit and would be read into the
  // escape. The no-break space is not trimmed, which also keeps the blank before it.
  const std::vector<std::wstring> lines = SplitTextLines("\xEF\xBB\xBF" "a\r\n \t\r\n  b \xC2\xA0\n\nc");
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"a", L"", L"b \u00A0", L"", L"c"}));
  // A carriage return inside a line neither splits it nor is dropped, and the final line feed
  // opens no extra empty line.
  EXPECT_EQ(SplitTextLines("a\rb\n"), (std::vector<std::wstring>{L"a\rb"}));
  EXPECT_EQ(SplitTextLines("\xEF\xBB\xBF"), std::vector<std::wstring>{});
}
