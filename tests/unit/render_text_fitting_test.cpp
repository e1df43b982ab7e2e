// Text as the painters fit it, with the fonts of this system: accented
// capitals keep their marks at the smallest sizes, and every label and
// paragraph of over-long news in all six languages stays in its box and
// ends in "…" where it was cut.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "content/news.h"
#include "content/text_file.h"
#include "core/paths.h"
#include "core/languages.h"
#include "render/fonts.h"
#include "render/news_carousel.h"
#include "render/text.h"
#include "render/text_fit.h"
#include "support/painter_scope.h"
#include "support/temp_dir.h"
#include "support/frame_records.h"
#include "update/worker_status.h"

using namespace Gdiplus;

namespace {

constexpr uint32_t kBlack = 0x000000;

// Topmost or bottommost row with ink in the band around y 100, or -1.
int InkRow(const GdiCanvas& canvas, bool bottom) {
  GdiFlush();
  int found = -1;
  for (int y = 70; y < 130; ++y)
    for (int x = 80; x < 160; ++x)
      if (canvas.At(x, y) != kBlack) {
        if (!bottom && found < 0) return y;
        found = y;
      }
  return found;
}

// The marks above (or below) a capital, against the same capital without
// them: ink in rows the plain letter does not reach.
struct Mark {
  const wchar_t* marked;
  const wchar_t* plain;
  bool below;
};

TEST(AccentedCapitals, KeepTheirMarksAtEverySizeTheScreensUse) {
  PainterScope scope;
  const Mark marks[] = {
      {L"Ä", L"A", false}, {L"Ö", L"O", false}, {L"Ü", L"U", false}, {L"É", L"E", false},
      {L"È", L"E", false}, {L"Ê", L"E", false}, {L"Ã", L"A", false}, {L"Õ", L"O", false},
      {L"Á", L"A", false}, {L"Í", L"I", false}, {L"Ñ", L"N", false}, {L"İ", L"I", false},
      {L"Ğ", L"G", false}, {L"Ç", L"C", true},  {L"Ş", L"S", true},
  };
  struct Face {
    bool display;
    float size;
  } faces[] = {
      // UiFamily from its smallest size up; DisplayFamily at the sizes it is used at.
      {false, 8}, {false, 8.5f}, {false, 9}, {false, 9.5f}, {false, 10}, {false, 11},
      {true, 11}, {true, 12},    {true, 14}, {true, 15},    {true, 16},  {true, 17},
      {true, 18}, {true, 22},
  };
  PaintTarget target(kBlack);
  int checked = 0;
  for (const Face& face : faces)
    for (int style : {kFontRegular, kFontBold}) {
      const Font* font = GetFont(face.display, face.size, style);
      for (const Mark& mark : marks) {
        int rows[2];
        for (int plain = 0; plain < 2; ++plain) {
          target.canvas.Fill(kBlack);
          DrawLabel(target.g(), plain ? mark.plain : mark.marked, font, 0xFFFFFFFF, 100, 100, kAlignLeft, 0);
          target.Flush();
          rows[plain] = InkRow(target.canvas, mark.below);
        }
        const bool drawn = mark.below ? rows[0] > rows[1] : rows[0] < rows[1];
        EXPECT_TRUE(drawn) << "'" << static_cast<int>(mark.marked[0]) << "' at " << face.size << " px"
                           << (face.display ? " display" : " ui") << (style ? " bold" : "") << ": rows "
                           << rows[0] << " and " << rows[1];
        ++checked;
      }
    }
  EXPECT_EQ(checked, 14 * 2 * 15);
}

// What every painter drew, as fitted.
std::vector<FittedText> fitted;
void Record(const FittedText& text) { fitted.push_back(text); }

std::wstring Words(const std::wstring& text) {
  std::wstring words;
  for (wchar_t c : text)
    if (c != L' ' && c != L'\n' && c != L'\r' && c != kEllipsis) words += c;
  return words;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

TEST(OverlongNews, EveryTextStaysInItsBoxAndEveryCutEndsInAnEllipsis) {
  PainterScope scope;
  GameFolderScope folder;
  std::string news;
  ASSERT_TRUE(ReadFileBytes(Utf8ToWide(KORVAN_TEST_SOURCE_DIR) + L"/tests/fixtures/news_overlong.txt", &news));
  CreateFolderTree(PathJoin(launcher_paths.base_dir, L"launcher"));
  ASSERT_TRUE(WriteFileBytes(PathJoin(PathJoin(launcher_paths.base_dir, L"launcher"), L"news.txt"), news));
  PaintTarget target(0x102030);
  int cuts = 0;
  for (int language = 0; language < kLanguageCount; ++language) {
    current_language.store(language);
    LoadNews();
    ASSERT_EQ(NewsCardCount(), 3) << language;
    for (int card = 0; card < 3; ++card) {
      fitted.clear();
      fitted_text_observer = Record;
      ui.current_card = card;
      ui.slide_direction = 0;
      ui.detail_card = card;
      PaintNewsCarouselAt(target.g(), kTestNow);
      PaintNewsDetail(target.g(), FrameRecordAt(kTestNow).picture.detail);
      fitted_text_observer = nullptr;
      ASSERT_FALSE(fitted.empty());
      for (const FittedText& text : fitted) {
        SCOPED_TRACE(testing::Message() << "language " << language << ", card " << card << ": "
                                        << Narrow(text.source));
        std::wstring shown;
        for (const std::wstring& line : text.lines) {
          EXPECT_LE(MeasureLabel(target.g(), line, text.font), text.w);
          shown += line + L" ";
        }
        EXPECT_LE(static_cast<float>(text.lines.size()) * TextLineHeight(text.font), std::max(text.h, 40.0f));
        if (Words(shown) == Words(text.source)) continue;
        ++cuts;
        ASSERT_FALSE(text.lines.empty());
        EXPECT_EQ(text.lines.back().back(), kEllipsis);
        // What is shown is the start of the text.
        EXPECT_EQ(Words(text.source).rfind(Words(shown), 0), 0u);
      }
    }
  }
  // Titles, texts, dates and tags of every card in every language are too long.
  EXPECT_GT(cuts, 6 * 3 * 6);
  ReleaseNews();
}

// Every word of the reason reaches the screen, the file's name whole, in
// every language, with a long path and a short one, the game installed or not.
TEST(FailureReason, ShowsTheWholeSentenceWithTheFileNameInEveryLanguage) {
  PainterScope scope;
  PaintTarget target(0x102030);
  struct Path {
    std::wstring path, name;
  } paths[] = {
      {L"pack/valdor.map", L"valdor.map"},
      {L"data/terrain/highlands/northmarch/tile_set_northmarch_highlands_0001_winter.pck",
       L"tile_set_northmarch_highlands_0001_winter.pck"},
  };
  for (const Path& p : paths) {
    for (bool installed : {true, false}) {
      for (int language = 0; language < kLanguageCount; ++language) {
        current_language.store(language);
        const std::wstring reason =
            LocalizeFormat(L"Falhou o download de {} (ficheiro incompleto ou alterado).", p.path);
        SCOPED_TRACE(testing::Message() << "language " << language << " installed " << installed << ": "
                                        << Narrow(reason));
        worker_status.phase.store(kPhaseFailed);
        worker_status.running.store(false);
        worker_status.game_missing.store(!installed);
        SetStatusText(reason, p.path);
        fitted.clear();
        fitted_text_observer = Record;
        PaintStatusPanelAt(target.g(), kTestNow);
        fitted_text_observer = nullptr;
        std::wstring shown;
        bool name_whole = false;
        for (const FittedText& text : fitted) {
          ASSERT_EQ(text.lines.size(), 1u);
          // Nothing was cut to fit: each label is drawn as it was laid out.
          EXPECT_EQ(text.lines[0], text.source);
          EXPECT_LE(MeasureLabel(target.g(), text.lines[0], text.font), text.w);
          if (text.lines[0].find(p.name) != std::wstring::npos) name_whole = true;
          shown += text.lines[0] + L" ";
        }
        EXPECT_TRUE(name_whole);
        // Each word of the sentence but the path stands on the screen.
        std::wstring rest = reason;
        rest.replace(rest.find(p.path), p.path.size(), L" ");
        size_t at = 0;
        while (at < rest.size()) {
          const size_t end = std::min(rest.find(L' ', at), rest.size());
          const std::wstring word = rest.substr(at, end - at);
          if (!word.empty()) {
            EXPECT_NE(shown.find(word), std::wstring::npos) << Narrow(word);
          }
          at = end + 1;
        }
      }
    }
  }
  worker_status.game_missing.store(false);
}

}  // namespace
