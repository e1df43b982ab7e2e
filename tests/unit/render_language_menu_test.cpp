// The language pop-up: blockers, rows, backgrounds, check mark and regions.
#include <gtest/gtest.h>

#include "render/frame.h"
#include "render/painters.h"
#include "render/palette.h"
#include "support/painter_scope.h"
#include "support/frame_records.h"

namespace {

constexpr uint32_t kBlack = 0x000000;

void PaintMenu(PaintTarget& target) {
  ClearHitRegions();
  ui.language_menu_open = true;
  PaintLanguageMenu(target.g(), FrameRecordAt(kTestNow).picture.language_menu);
  target.Flush();
}

TEST(LanguageMenu, BlockersFirstThenTheSixRows) {
  PainterScope scope;
  PaintTarget target(kBlack);
  PaintMenu(target);
  ASSERT_EQ(hit_regions.size(), 8u);
  EXPECT_TRUE(RegionIs(hit_regions[0], 0, 0, 1000, 560, 300));
  EXPECT_TRUE(RegionIs(hit_regions[1], 590, 306, 180, 170, 300));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(RegionIs(hit_regions[2 + i], 596, 314.0f + 26 * i, 168, 24, 60 + i));
  // Rows are 24 high every 26 pixels: the 2-pixel gap hits the blocker.
  EXPECT_EQ(HitTest(650, 337), 60);
  EXPECT_EQ(HitTest(650, 338), 300);
  EXPECT_EQ(HitTest(650, 339), 300);
  EXPECT_EQ(HitTest(650, 340), 61);
  EXPECT_EQ(HitTest(592, 326), 300);  // inside the box, left of the rows
  EXPECT_EQ(HitTest(100, 100), 300);
}

// Pixel at the row's left end, inside its background and clear of the flag.
uint32_t RowBackground(const PaintTarget& t, int row) { return t.canvas.At(598, 326 + 26 * row); }

TEST(LanguageMenu, CurrentRowSelectedHoveredRowLit) {
  PainterScope scope;
  current_language.store(0);
  ui.hover_id = 61;  // the mouse over English
  PaintTarget target(kBlack);
  PaintMenu(target);
  EXPECT_EQ(RowBackground(target, 0), Rgb(70, 30, 26));
  EXPECT_EQ(RowBackground(target, 1), Rgb(52, 24, 20));
  const uint32_t box = RowBackground(target, 2);  // (30, 14, 12) at alpha 245 over black
  EXPECT_NEAR(static_cast<int>(box >> 16), 29, 1);
  EXPECT_EQ(RowBackground(target, 3), box);
  // Names: TextLight (red 240) for the selected and hovered rows, TextMuted
  // (168) for the rest. Thin strokes at 9 px may cover no pixel fully, so the
  // brightest pixel lies a little under the colour, never over it.
  auto name_red = [&](int row) { return MaxChannel(target.canvas, 16, 646, 318 + 26 * row, 740, 334 + 26 * row); };
  for (int row : {0, 1}) {
    EXPECT_LE(name_red(row), 243) << row;
    EXPECT_GE(name_red(row), 215) << row;
  }
  for (int row = 2; row < 6; ++row) {
    EXPECT_LE(name_red(row), 171) << row;
    EXPECT_GE(name_red(row), 150) << row;
  }
  // The check mark sits on the current row only, in Gold.
  auto check_red = [&](int row) { return MaxChannel(target.canvas, 16, 744, 318 + 26 * row, 761, 335 + 26 * row); };
  EXPECT_NEAR(check_red(0), 214, 4);
  for (int row = 1; row < 6; ++row)  // nothing brighter than the row's own background
    EXPECT_EQ(check_red(row), static_cast<int>(RowBackground(target, row) >> 16)) << row;
  // Every row has its flag.
  for (int row = 0; row < 6; ++row)
    EXPECT_GT(target.canvas.InkCount(602, 320 + 26 * row, 620, 332 + 26 * row, box), 150) << row;
}

TEST(LanguageMenu, CurrentRowKeepsItsBackgroundUnderTheMouse) {
  PainterScope scope;
  current_language.store(3);
  ui.hover_id = 63;
  PaintTarget target(kBlack);
  PaintMenu(target);
  EXPECT_EQ(RowBackground(target, 3), Rgb(70, 30, 26));
  EXPECT_NE(RowBackground(target, 0), Rgb(52, 24, 20));
}

TEST(LanguageMenu, OverTheFrameItBlocksThePlayButton) {
  PainterScope scope;
  worker_status.phase.store(kPhaseReady);
  ui.language_menu_open = true;
  GdiCanvas screen(kBlack);
  PaintFrame(screen.dc, TickRecord());
  EXPECT_EQ(HitTest(850, 500), 300);
  EXPECT_EQ(HitTest(966, 38), 300);
  EXPECT_EQ(HitTest(650, 352), 61);
  ui.language_menu_open = false;
  PaintFrame(screen.dc, TickRecord());
  EXPECT_EQ(HitTest(850, 500), 53);
  ReleaseBackBuffer();
}

}  // namespace
