// The options panel painted by a real GDI+ into a memory back buffer: its
// hit regions in their order, the slider tracks it records, the open list,
// and the pixels of the controls whose state they show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/languages.h"
#include "game/resolutions.h"
#include "render/fonts.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/painters.h"
#include "render/palette.h"
#include "render/text.h"
#include "support/gdi_canvas.h"
#include "support/frame_records.h"
#include "update/worker_status.h"
#include "window/options_panel.h"
#include "window/ui_state.h"

using namespace Gdiplus;

namespace {

constexpr uint32_t kBackground = 0x102030;

uint32_t RgbOf(Argb colour) { return colour & 0xFFFFFF; }

// Anti-aliasing and the alpha of the list move colours by a few steps.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 8) {
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

class OptionsPanelPaint : public testing::Test {
 protected:
  void SetUp() override {
    EnsureGdiplus();
    CreateFontFamilies();
    LoadEmbeddedImages();
    ClearHitRegions();
    graphics = std::make_unique<Graphics>(canvas.dc);
    SetFrameGraphicsModes(*graphics);
    for (int i = 0; i < 12; ++i) twelve.push_back({2560 - 100 * i, 1440 - 50 * i});
    resolution_list = twelve;
    game_options = kDefaultGameOptions;
    OpenOptionsPanel();
  }
  void TearDown() override {
    graphics.reset();
    ClearHitRegions();
    ui = UiState{};
    game_options = saved_live;
    edit_options = saved_edit;
    resolution_list = saved_resolutions;
    slider_tracks[0] = saved_tracks[0];
    slider_tracks[1] = saved_tracks[1];
    worker_status.running = false;
    SetPatchVersion(L"");
    current_language = saved_language;
  }
  void Paint() {
    ClearHitRegions();
    canvas.Fill(kBackground);
    PaintOptionsPanel(*graphics, FrameRecordAt(kTestNow).picture.options);
    graphics->Flush(FlushIntentionSync);
  }
  // Leftmost column in [x0, x1) with a pixel of the band [y0, y1) away from `colour`.
  int FirstColumnOff(int x0, int x1, int y0, int y1, uint32_t colour) {
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y)
        if (!Near(canvas.At(x, y), colour, 24)) return x;
    return -1;
  }
  int LastColumnOff(int x0, int x1, int y0, int y1, uint32_t colour) {
    for (int x = x1 - 1; x >= x0; --x)
      for (int y = y0; y < y1; ++y)
        if (!Near(canvas.At(x, y), colour, 24)) return x;
    return -1;
  }

  GdiCanvas canvas{kBackground};
  std::unique_ptr<Graphics> graphics;
  ResolutionList twelve;
  GameOptions saved_live = game_options;
  GameOptions saved_edit = edit_options;
  TrackRect saved_tracks[2] = {slider_tracks[0], slider_tracks[1]};
  ResolutionList saved_resolutions = resolution_list;
  int saved_language = current_language;
};

struct Expected {
  float x, y, w, h;
  int id;
};

void ExpectRegions(const std::vector<Expected>& expected, size_t first = 0) {
  ASSERT_GE(hit_regions.size(), first + expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const HitRegion& r = hit_regions[first + i];
    const Expected& e = expected[i];
    SCOPED_TRACE(testing::Message() << "region " << first + i << ", id " << e.id);
    EXPECT_EQ(r.id, e.id);
    EXPECT_FLOAT_EQ(r.x, e.x);
    EXPECT_FLOAT_EQ(r.y, e.y);
    EXPECT_FLOAT_EQ(r.width, e.w);
    EXPECT_FLOAT_EQ(r.height, e.h);
  }
}

const std::vector<Expected> kPanelRegions = {
    {0, 0, 1000, 560, 300},   {290, 64, 420, 432, 300}, {516, 82, 146, 24, 70},  {668, 81, 26, 26, 71},
    {490, 122, 198, 20, 72},  {486, 158, 40, 24, 73},   {484, 198, 210, 20, 74}, {484, 236, 210, 20, 75},
    {490, 274, 198, 20, 76},  {490, 312, 198, 20, 77},  {490, 350, 198, 20, 78}, {480, 452, 100, 30, 79},
    {594, 452, 100, 30, 80},
};

}  // namespace

TEST_F(OptionsPanelPaint, RegistersBlockersThenControlsAndRecordsTheTracks) {
  Paint();
  EXPECT_EQ(hit_regions.size(), kPanelRegions.size());
  ExpectRegions(kPanelRegions);
  EXPECT_EQ(HitTest(100, 100), 300) << "outside the panel";
  EXPECT_EQ(HitTest(400, 300), 300) << "the panel's body";
  EXPECT_EQ(HitTest(681, 94), 71);
  EXPECT_EQ(HitTest(600, 325), 77);
  const TrackRect expected[2] = {{490, 198, 198, 20}, {490, 236, 198, 20}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(slider_tracks[i].x, expected[i].x);
    EXPECT_FLOAT_EQ(slider_tracks[i].y, expected[i].y);
    EXPECT_FLOAT_EQ(slider_tracks[i].width, expected[i].width);
    EXPECT_FLOAT_EQ(slider_tracks[i].height, expected[i].height);
  }
  // Once painted, a press at a third of the music track gives 0.35 and a drag
  // past either end of the effects track gives its limits.
  SetVolumeFromCursor(74, 490 + 66);
  EXPECT_FLOAT_EQ(edit_options.music_volume, 0.35f);
  SetVolumeFromCursor(75, 1500);
  EXPECT_FLOAT_EQ(edit_options.voice_volume, 1.0f);
  SetVolumeFromCursor(75, -40);
  EXPECT_FLOAT_EQ(edit_options.voice_volume, 0.0f);
}

TEST_F(OptionsPanelPaint, OpenListShowsTheNineLargestOverEverything) {
  edit_options.width = twelve[1].width;
  edit_options.height = twelve[1].height;
  ui.open_dropdown = 72;
  Paint();
  ASSERT_EQ(hit_regions.size(), kPanelRegions.size() + 9);
  ExpectRegions(kPanelRegions);
  std::vector<Expected> entries;
  for (int i = 0; i < 9; ++i) entries.push_back({494, 148.0f + 22 * i, 190, 22, 100 + i});
  ExpectRegions(entries, kPanelRegions.size());
  EXPECT_EQ(HitTest(600, 130), 72) << "the field itself lies above the list";
  EXPECT_EQ(HitTest(600, 170), 101) << "over the switch row";
  EXPECT_EQ(HitTest(600, 330), 108) << "over the view distance field";
  // Entry 1 is the configured pair: highlighted; the others are not.
  EXPECT_TRUE(Near(canvas.At(640, 148 + 22 + 11), RgbOf(Rgba(80, 32, 28, 255))));
  EXPECT_TRUE(Near(canvas.At(640, 148 + 11), 0x28120F));  // (36, 14, 12) at alpha 250 on parchment
  // The list's bottom is 22 * 9 + 8 below its top, where the repair button begins.
  EXPECT_TRUE(Near(canvas.At(600, 144 + 206 - 3), 0x28120F));
  EXPECT_TRUE(Near(canvas.At(600, 144 + 206 + 3), RgbOf(Palette::ParchmentShade)));
}

TEST_F(OptionsPanelPaint, ListWithOneEntryIsThirtyHighAndUnlistedPairHighlightsTheFirst) {
  resolution_list = {{1920, 1080}};  // the defaults' 1024 x 768 is not in it
  ui.open_dropdown = 72;
  Paint();
  ExpectRegions({{494, 148, 190, 22, 100}}, kPanelRegions.size());
  EXPECT_EQ(hit_regions.size(), kPanelRegions.size() + 1);
  EXPECT_TRUE(Near(canvas.At(640, 159), RgbOf(Rgba(80, 32, 28, 255))));
  // The check mark of the selected entry is gold.
  EXPECT_GT(canvas.InkCount(666, 153, 679, 166, canvas.At(640, 159)), 10);
  EXPECT_TRUE(Near(canvas.At(600, 172), 0x28120F));
  EXPECT_TRUE(Near(canvas.At(600, 177), RgbOf(Palette::Parchment)));
}

TEST_F(OptionsPanelPaint, ShadowListHighlightsTheLevelAndShowsTheHoveredEntry) {
  edit_options.shadow_level = 2;
  ui.open_dropdown = 76;
  ui.hover_id = 104;
  Paint();
  ASSERT_EQ(hit_regions.size(), kPanelRegions.size() + 6);
  EXPECT_EQ(hit_regions.back().id, 105);
  const int top = 296 + 4;
  EXPECT_TRUE(Near(canvas.At(640, top + 22 * 2 + 11), RgbOf(Rgba(80, 32, 28, 255))));
  EXPECT_TRUE(Near(canvas.At(640, top + 22 * 4 + 11), RgbOf(Rgba(64, 26, 22, 255))));
  EXPECT_TRUE(Near(canvas.At(640, top + 22 * 3 + 11), 0x28120F));
  EXPECT_TRUE(Near(canvas.At(660, 284), RgbOf(Rgba(130, 44, 36, 255)))) << "the owning field is lit";
}

TEST_F(OptionsPanelPaint, SliderKnobsFollowTheVolumeEvenBeyondTheTrack) {
  edit_options.music_volume = 1.7f;   // as a file may hold it
  edit_options.voice_volume = 0.05f;
  Paint();
  // Knob centres at 490 + 198 v, 6 below the row's reference y.
  EXPECT_TRUE(Near(canvas.At(827, 208), RgbOf(Palette::Parchment)));
  EXPECT_TRUE(Near(canvas.At(500, 246), RgbOf(Palette::Parchment)));
  // The filled part of the effects track ends at the knob; the rest is the plain track.
  EXPECT_TRUE(Near(canvas.At(600, 246), RgbOf(Rgba(150, 120, 90, 255)), 30));
  EXPECT_TRUE(Near(canvas.At(600, 208), RgbOf(Rgba(110, 36, 30, 255)), 30));
}

TEST_F(OptionsPanelPaint, SwitchShowsFullScreenWithTheKnobRight) {
  struct Case {
    bool windowed;
    int knob_x, track_x;
    Argb track;
  } cases[] = {{false, 512, 496, Rgba(132, 40, 32, 255)}, {true, 498, 514, Rgba(140, 120, 100, 255)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowed);
    edit_options.windowed = c.windowed;
    Paint();
    EXPECT_TRUE(Near(canvas.At(c.knob_x, 170), RgbOf(Palette::Parchment)));
    EXPECT_TRUE(Near(canvas.At(c.track_x, 170), RgbOf(c.track)));
  }
}

TEST_F(OptionsPanelPaint, HoverLightsTheCloseButtonAndTheFields) {
  Paint();
  EXPECT_TRUE(Near(canvas.At(681, 86), RgbOf(Rgba(132, 40, 32, 255))));
  EXPECT_TRUE(Near(canvas.At(660, 132), RgbOf(Rgba(110, 36, 30, 255))));
  ui.hover_id = 71;
  Paint();
  EXPECT_TRUE(Near(canvas.At(681, 86), RgbOf(Rgba(160, 52, 40, 255))));
  ui.hover_id = 72;
  Paint();
  EXPECT_TRUE(Near(canvas.At(660, 132), RgbOf(Rgba(130, 44, 36, 255))));
}

TEST_F(OptionsPanelPaint, RepairLabelAndVersionLineFollowTheWorker) {
  current_language = LanguageIndexOfCode(L"pt");
  const uint32_t face = RgbOf(Palette::ParchmentShade);
  const uint32_t parchment = RgbOf(Palette::Parchment);
  Paint();
  const int idle_span = LastColumnOff(494, 686, 352, 368, face) - FirstColumnOff(494, 686, 352, 368, face);
  const int short_version_right = LastColumnOff(312, 470, 460, 475, parchment);
  worker_status.running = true;
  SetPatchVersion(L"0000.00.00-000");
  Paint();
  const int running_span =
      LastColumnOff(494, 686, 352, 368, face) - FirstColumnOff(494, 686, 352, 368, face);
  const int long_version_right = LastColumnOff(312, 470, 460, 475, parchment);
  // Icon and label of "A VERIFICAR…" take less room than those of "REPARAR FICHEIROS".
  ASSERT_GT(idle_span, 60);
  EXPECT_LT(running_span, idle_span - 15);
  // "v2.0" alone, then followed by " · patch 0000.00.00-000".
  ASSERT_GT(short_version_right, 312);
  EXPECT_GT(long_version_right, short_version_right + 60);
}

TEST_F(OptionsPanelPaint, TextsFitTheirPlacesInEveryLanguage) {
  const Font* label_font = GetFont(false, 10, kFontRegular);
  const Font* button_font = GetFont(false, 8.5f, kFontBold);
  const Font* title_font = GetFont(true, 14, kFontBold);
  for (int language = 0; language < kLanguageCount; ++language) {
    current_language = language;
    SCOPED_TRACE(kLanguages[language].code);
    // Row labels end before the controls at 490.
    for (const OptionsRow& row : kOptionsRows) {
      EXPECT_LE(MeasureLabel(*graphics, Localize(row.label_key), label_font), 490 - 312 - 8) << row.id;
    }
    EXPECT_LE(MeasureLabel(*graphics, Localize(L"OPÇÕES DO JOGO"), title_font), 516 - 312 - 8);
    // A button's icon and label take the label's width plus about 20 pixels.
    EXPECT_LE(MeasureLabel(*graphics, Localize(L"ABRIR PASTA DO JOGO"), button_font), 146 - 20);
    EXPECT_LE(MeasureLabel(*graphics, Localize(L"REPARAR FICHEIROS"), button_font), 198 - 20);
    EXPECT_LE(MeasureLabel(*graphics, Localize(L"A VERIFICAR…"), button_font), 198 - 20);
    EXPECT_LE(MeasureLabel(*graphics, Localize(L"PREDEFINIÇÃO"), button_font), 100 - 8);
    EXPECT_LE(MeasureLabel(*graphics, Localize(L"GUARDAR"), button_font), 100 - 8);
    // The notice of a SAVE that failed, on its line above the buttons.
    EXPECT_LE(MeasureLabel(*graphics, Localize(L"Não consegui guardar as opções. Verifica a pasta do jogo."),
                           GetFont(false, 9, kFontBold)),
              376);
  }
}

TEST_F(OptionsPanelPaint, FailedSaveShowsItsNoticeAboveTheButtons) {
  auto notice_ink = [&](bool failed) {
    options_save_failed = failed;
    canvas.Fill(kBackground);
    ClearHitRegions();
    PaintOptionsPanel(*graphics, FrameRecordAt(kTestNow).picture.options);
    graphics->Flush(FlushIntentionSync);
    // Between the last row's button (down to y 370) and the footer (from 452).
    return canvas.InkCount(312, 416, 688, 437, RgbOf(Palette::Parchment));
  };
  for (int language = 0; language < kLanguageCount; ++language) {
    current_language = language;
    EXPECT_EQ(notice_ink(false), 0) << language;
    EXPECT_GT(notice_ink(true), 200) << language;
  }
  options_save_failed = false;
}
