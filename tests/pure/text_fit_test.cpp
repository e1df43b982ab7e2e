#include "render/text_fit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A monospaced stand-in for a font: every UTF-16 unit one pixel wide, "W"
// two, combining marks none (they sit on the letter before them).
float FakeWidth(const std::wstring& text) {
  float width = 0;
  for (wchar_t c : text) {
    if (c >= 0x0300 && c <= 0x036F) continue;
    width += c == L'W' ? 2.0f : 1.0f;
  }
  return width;
}

const TextWidthFn kFake = FakeWidth;

// UTF-16 as on Windows, whatever the width of wchar_t here.
const wchar_t kHigh = static_cast<wchar_t>(0xD83D);  // U+1F600 is D83D DE00
const wchar_t kLow = static_cast<wchar_t>(0xDE00);
std::wstring WithFace(const std::wstring& before, const std::wstring& after) {
  return before + kHigh + kLow + after;
}

bool EndsWithEllipsis(const std::wstring& s) { return !s.empty() && s.back() == kEllipsis; }

// Nothing a cut leaves may split a character.
bool WholeCharacters(const std::wstring& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)) return false;
    if (c >= 0xDC00 && c <= 0xDFFF && (i == 0 || s[i - 1] < 0xD800 || s[i - 1] > 0xDBFF)) return false;
  }
  return s.empty() || !(s[0] >= 0x0300 && s[0] <= 0x036F);
}

TEST(IsCharacterBoundary, NeverInsideAPairOrBeforeAMark) {
  const std::wstring face = WithFace(L"a", L"b");         // a, high, low, b
  const std::wstring accent = L"cafe\u0301s";            // e + combining acute
  const std::wstring joined = WithFace(L"x", L"\u200D") + kHigh + kLow;  // x, face, joiner, face
  struct Case {
    const std::wstring* text;
    size_t index;
    bool boundary;
  } cases[] = {
      {&face, 0, true},    {&face, 1, true},   {&face, 2, false},  {&face, 3, true},  {&face, 4, true},
      {&accent, 4, false}, {&accent, 5, true}, {&accent, 3, true}, {&joined, 3, false}, {&joined, 4, false},
      {&joined, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsCharacterBoundary(*c.text, c.index), c.boundary) << c.index;
}

TEST(FitTextLine, CutsAtACharacterBoundaryAndEndsInAnEllipsis) {
  struct Case {
    std::wstring text;
    float width;
    std::wstring shown;
  } cases[] = {
      {L"abcdef", 6, L"abcdef"},                    // fits: unchanged
      {L"abcdef", 4, L"abc\u2026"},
      {L"ab cdef", 4, L"ab\u2026"},                 // no blank before the ellipsis
      {WithFace(L"ab", L"cd"), 4, L"ab\u2026"},     // the pair stays whole or goes
      {WithFace(L"ab", L"cd"), 5, WithFace(L"ab", L"\u2026")},
      {L"cafe\u0301st", 4, L"caf\u2026"},           // the e keeps its accent or goes with it
      {L"cafe\u0301st", 5, L"cafe\u0301\u2026"},
      {L"WWWW", 3, L"W\u2026"},
      {L"abc", 1, L"\u2026"},                       // no character fits
      {L"abc", 0.5f, L""},                          // not even the ellipsis
      {L"", 0, L""},
  };
  for (const Case& c : cases) {
    const std::wstring shown = FitTextLine(c.text, c.width, kFake);
    EXPECT_EQ(shown, c.shown) << c.width;
    EXPECT_LE(FakeWidth(shown), c.width);
  }
}

TEST(FitTextLines, KeepsWholeLinesAndCutsTheLastAfterAWholeWord) {
  struct Case {
    const wchar_t* text;
    float width;
    int max_lines;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"one two three four", 9, 2, {L"one two", L"three\u2026"}},
      {L"one two three four", 10, 2, {L"one two", L"three four"}},   // exactly fits: no ellipsis
      {L"aaaa bbbb cccc", 9, 1, {L"aaaa\u2026"}},                     // the ellipsis needs the room of a word
      {L"abcdefghij", 4, 5, {L"abcd", L"efgh", L"ij"}},               // a word wider than the line
      {L"abcdefghij", 4, 2, {L"abcd", L"efg\u2026"}},
      {L"a\n\nb", 5, 3, {L"a", L"", L"b"}},                          // line breaks, blank line kept
      {L"a\r\nb\n\n", 5, 2, {L"a", L"b"}},                           // breaks at the end draw nothing
      {L"a\nb\nc", 5, 2, {L"a", L"b\u2026"}},
      {L"one two", 9, 0, {}},                                         // no line fits the box
      {L"  spaced   out  ", 20, 1, {L"spaced out"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FitTextLines(c.text, c.width, c.max_lines, kFake), c.lines) << c.text;
}

// Texts built from words of the six languages, with pairs, marks and breaks:
// every line fits, no character is split, and what is shown is the text's
// words in order, ending in "…" exactly when something was left out.
TEST(FitTextLines, AnyTextFitsItsBoxAndShowsItsOwnWordsInOrder) {
  const std::vector<std::wstring> words = {
      L"Atualização", L"über", L"İstanbul", L"ÇOK", L"résumé", L"mañana", L"WWW", L"a",
      WithFace(L"", L""), L"e\u0301", L"Schreibgeschütztverzeichnisnamen", L"lugar,", L"\n"};
  std::mt19937 random(17);
  for (int round = 0; round < 3000; ++round) {
    std::wstring text;
    const int count = static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      if (!text.empty()) text += L' ';
      text += words[random() % words.size()];
    }
    const float width = static_cast<float>(2 + random() % 40);
    const int max_lines = static_cast<int>(random() % 6);
    const std::vector<std::wstring> lines = FitTextLines(text, width, max_lines, kFake);
    ASSERT_LE(static_cast<int>(lines.size()), max_lines);
    std::wstring shown_words, text_words;
    for (const std::wstring& line : lines) {
      ASSERT_LE(FakeWidth(line), width) << text;
      ASSERT_TRUE(WholeCharacters(line)) << text;
      for (wchar_t c : line)
        if (c != L' ' && c != kEllipsis) shown_words += c;
    }
    for (wchar_t c : text)
      if (c != L' ' && c != L'\n') text_words += c;
    const bool cut = !lines.empty() && EndsWithEllipsis(lines.back());
    ASSERT_EQ(text_words.compare(0, shown_words.size(), shown_words), 0) << text;
    // Nothing left out unless the text was cut.
    if (!cut && max_lines > 0) {
      ASSERT_EQ(shown_words, text_words) << text;
    }
  }
}

TEST(FitTextLineAroundPath, KeepsTheFileNameAndCutsTheSentenceAroundIt) {
  const std::wstring text = L"Download of pack/textures/valdor_w21.pck failed (incomplete or changed file).";
  const std::wstring path = L"pack/textures/valdor_w21.pck";
  struct Case {
    float width;
    const wchar_t* shown;
  } cases[] = {
      {200, L"Download of pack/textures/valdor_w21.pck failed (incomplete or changed file)."},
      // The folders go from the front, one at a time.
      {76, L"Download of \u2026/textures/valdor_w21.pck failed (incomplete or changed file)."},
      {73, L"Download of \u2026/valdor_w21.pck failed (incomplete or changed file)."},
      // Then the end of the sentence, never the name.
      {64, L"Download of \u2026/valdor_w21.pck failed (incomplete or changed file\u2026"},
      {40, L"Download of \u2026/valdor_w21.pck failed (in\u2026"},
      {29, L"Download of \u2026/valdor_w21.pck\u2026"},
      // Then the words before it.
      {28, L"\u2026valdor_w21.pck failed (inc\u2026"},
      {15, L"valdor_w21.pck"},
      // Last the name, from its front.
      {10, L"\u2026r_w21.pck"},
      {0, L""},
  };
  for (const Case& c : cases) {
    const std::wstring shown = FitTextLineAroundPath(text, path, c.width, kFake);
    EXPECT_EQ(shown, c.shown) << c.width;
    EXPECT_LE(FakeWidth(shown), c.width);
    // Not told where the path is, the word with separators is taken as it.
    EXPECT_EQ(FitTextLineAroundPath(text, L"", c.width, kFake), shown) << c.width;
  }
}

TEST(FitTextLineAroundPath, FindsTheNamedPathWhereverTheLanguagePutsIt) {
  struct Case {
    const wchar_t* text;
    const wchar_t* path;
    float width;
    const wchar_t* shown;
  } cases[] = {
      // German: the path in the middle, the cause cut after the name.
      {L"Download von maps/valdor.map fehlgeschlagen (Datei unvollst\u00e4ndig oder ver\u00e4ndert).",
       L"maps/valdor.map", 50, L"Download von \u2026/valdor.map fehlgeschlagen (Datei u\u2026"},
      // Turkish: the path first.
      {L"pack/a/b/valdor.pck indirilemedi (dosya eksik veya de\u011fi\u015ftirilmi\u015f).",
       L"pack/a/b/valdor.pck", 30, L"\u2026/valdor.pck indirilemedi (do\u2026"},
      // A path with a blank in it is found because it is named.
      {L"Could not write my maps/old valdor.map (read-only folder?)", L"my maps/old valdor.map", 40,
       L"Could not write \u2026/old valdor.map (read-\u2026"},
      // A top-level file has no folders to lose.
      {L"Download of Korvan.exe failed (incomplete or changed file).", L"Korvan.exe", 30,
       L"Download of Korvan.exe failed\u2026"},
      // No path at all: the end is cut as usual.
      {L"Nothing to shorten here", L"", 10, L"Nothing t\u2026"},
  };
  for (const Case& c : cases) {
    const std::wstring shown = FitTextLineAroundPath(c.text, c.path, c.width, kFake);
    EXPECT_EQ(shown, c.shown) << c.text;
    EXPECT_LE(FakeWidth(shown), c.width) << c.text;
  }
}

}  // namespace

TEST(FitTextLinesAroundPath, WrapsTheSentenceAndKeepsThePathOnOneLine) {
  const std::wstring path = L"data/maps/north/valdor.map";  // 26 characters
  const std::wstring text = L"Download of " + path + L" failed (incomplete or changed file).";
  struct Case {
    const char* name;
    float width;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"room for the whole path", 40, {L"Download of data/maps/north/valdor.map", L"failed (incomplete or changed file)."}},
      {"the folders go from the front until the path stands on a line, and no further", 20,
       {L"Download of", L"\u2026/north/valdor.map", L"failed (incomplete", L"or changed file)."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitTextLinesAroundPath(text, path, c.width, 4, kFake), c.lines);
  }
  // Too little room for even the shortest form in the lines allowed: cut as any text is.
  const std::vector<std::wstring> cut = FitTextLinesAroundPath(text, path, 20, 2, kFake);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut.back().back(), kEllipsis);
  // A path the text does not hold changes nothing.
  EXPECT_EQ(FitTextLinesAroundPath(text, L"other/path", 40, 4, kFake), FitTextLines(text, 40, 4, kFake));
}
