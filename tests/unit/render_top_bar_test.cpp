// The top band painted by a real GDI+: the measured navigation row, the
// community icons and the window buttons, with their regions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/painters.h"
#include "render/palette.h"
#include "render/text.h"
#include "support/painter_scope.h"
#include "support/frame_records.h"

namespace {

constexpr uint32_t kBlack = 0x000000;

const wchar_t* const kNavigationKeys[] = {L"INÍCIO", L"REGISTO", L"WIKI", L"LOJA", L"SUPORTE"};

void PaintBar(PaintTarget& target) {
  ClearHitRegions();
  PaintTopBar(target.g(), FrameRecordAt(kTestNow).picture.top_bar);
  target.Flush();
}

// Drawn widths of the five labels in the current language, measured the way
// the bar draws them.
std::vector<float> LabelWidths() {
  PaintTarget scratch(kBlack);
  std::vector<float> widths;
  for (const wchar_t* key : kNavigationKeys) {
    const std::wstring label = std::wstring(key) == L"WIKI" ? key : Localize(key);
    widths.push_back(DrawLabel(scratch.g(), label, GetFont(false, 11, kFontBold), 0xFFFFFFFF, 0, 100, 0, 0));
  }
  return widths;
}

TEST(TopBar, RegionsInPaintingOrder) {
  PainterScope scope;
  PaintTarget target(kBlack);
  PaintBar(target);
  const int ids[] = {1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 20, 21};
  ASSERT_EQ(hit_regions.size(), std::size(ids));
  for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(hit_regions[i].id, ids[i]) << i;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(RegionIs(hit_regions[5 + i], 737.0f + 30 * i, 25, 26, 26, 10 + i));
  EXPECT_TRUE(RegionIs(hit_regions[10], 924, 26, 28, 24, 20));
  EXPECT_TRUE(RegionIs(hit_regions[11], 952, 26, 28, 24, 21));
}

TEST(TopBar, EntriesFollowTheirMeasuredLabelsInEveryLanguage) {
  std::vector<float> portuguese;
  for (int language = 0; language < kLanguageCount; ++language) {
    SCOPED_TRACE(kLanguages[language].code);
    PainterScope scope;
    current_language.store(language);
    const std::vector<float> widths = LabelWidths();
    PaintTarget target(kBlack);
    PaintBar(target);
    float anchor = 224;
    for (int k = 0; k < 5; ++k) {
      const HitRegion* region = FindRegion(1 + k);
      ASSERT_NE(region, nullptr);
      EXPECT_FLOAT_EQ(region->x, anchor - 8) << k;
      EXPECT_FLOAT_EQ(region->width, widths[k] + 34) << k;
      EXPECT_EQ(region->y, 24);
      EXPECT_EQ(region->height, 30);
      anchor += widths[k] + 52;
    }
    // Everything past the first entry moves by the difference of the first labels.
    if (language == 0) portuguese = widths;
    else EXPECT_FLOAT_EQ(FindRegion(2)->x, 224 + widths[0] + 52 - 8);
    // The navigation row ends before the community icons in every language.
    const HitRegion* last = FindRegion(5);
    EXPECT_LT(last->x + last->width, 737) << "row overlaps the icons";
  }
  ASSERT_EQ(portuguese.size(), 5u);
}

TEST(TopBar, GermanAndTurkishHomeLabelsShiftTheRestByTheirWidth) {
  PainterScope scope;
  auto entry_two_x = [](int language) {
    current_language.store(language);
    PaintTarget target(kBlack);
    PaintBar(target);
    return FindRegion(2)->x;
  };
  auto home_width = [](int language) {
    current_language.store(language);
    return LabelWidths()[0];
  };
  const float pt = entry_two_x(0), de = entry_two_x(4), tr = entry_two_x(5);
  EXPECT_NEAR(de - pt, home_width(4) - home_width(0), 1e-3);  // "START" against "INÍCIO"
  EXPECT_NEAR(tr - pt, home_width(5) - home_width(0), 1e-3);  // "ANA SAYFA" is wider
  EXPECT_GT(tr, pt + 10);
}

TEST(TopBar, WikiReadsTheSameInEveryLanguage) {
  PainterScope scope;
  current_language.store(0);
  PaintTarget first(kBlack);
  PaintBar(first);
  const HitRegion wiki0 = *FindRegion(3);
  for (int language = 1; language < kLanguageCount; ++language) {
    SCOPED_TRACE(kLanguages[language].code);
    current_language.store(language);
    PaintTarget other(kBlack);
    PaintBar(other);
    const HitRegion wiki = *FindRegion(3);
    EXPECT_FLOAT_EQ(wiki.width, wiki0.width);
  }
}

TEST(TopBar, CommunityIconWithoutLinkIsDimmedAndKeepsItsRegion) {
  auto red_of_icon = [](int index, int hover, bool with_tiktok) {
    PainterScope scope;
    link_table = {{L"discord", L"https://d.example"}, {L"instagram", L"https://i.example"},
                  {L"youtube", L""}, {L"facebook", L"https://f.example"}};
    if (with_tiktok) link_table[L"tiktok"] = L"https://t.example";
    ui.hover_id = hover;
    PaintTarget target(kBlack);
    PaintBar(target);
    EXPECT_NE(FindRegion(10 + index), nullptr);
    const int x = 737 + 30 * index;
    return MaxChannel(target.canvas, 16, x, 25, x + 26, 51);
  };
  // White glyphs over black: the red channel is the tint's red times its alpha.
  EXPECT_NEAR(red_of_icon(2, -1, false), 226 * 110 / 255, 3);  // no "tiktok" entry
  EXPECT_EQ(red_of_icon(2, 12, false), red_of_icon(2, -1, false));  // no brightening
  EXPECT_NEAR(red_of_icon(2, -1, true), 226, 3);
  EXPECT_NEAR(red_of_icon(2, 12, true), 255, 3);
  EXPECT_NEAR(red_of_icon(3, -1, false), 226 * 110 / 255, 3);  // "youtube" with an empty URL
  EXPECT_NEAR(red_of_icon(0, -1, false), 226, 3);
}

TEST(TopBar, HomeStaysLitWithItsUnderlineAndHoverLightsOthers) {
  PainterScope scope;
  auto paint = [](int hover) {
    ui.hover_id = hover;
    auto target = std::make_unique<PaintTarget>(kBlack);
    PaintBar(*target);
    return target;
  };
  auto idle = paint(-1), on_home = paint(1), on_shop = paint(4);
  EXPECT_EQ(DifferentPixels(idle->canvas, on_home->canvas, 0, 0, 1000, 66), 0);
  const HitRegion home = *FindRegion(1);
  const uint32_t gold = Rgb(214, 176, 108);
  EXPECT_EQ(idle->canvas.At(static_cast<int>(home.x) + 10, 55), gold);
  EXPECT_EQ(idle->canvas.At(static_cast<int>(home.x + home.width) - 4, 55), gold);
  // Blue channel: TextMuted 130 idle, GoldLight 154 under the mouse.
  const HitRegion shop = *FindRegion(4);
  const int x0 = static_cast<int>(shop.x), x1 = static_cast<int>(shop.x + shop.width);
  EXPECT_NEAR(MaxChannel(idle->canvas, 0, x0, 24, x1, 54), 130, 3);
  EXPECT_NEAR(MaxChannel(on_shop->canvas, 0, x0, 24, x1, 54), 154, 3);
  EXPECT_NEAR(MaxChannel(idle->canvas, 0, static_cast<int>(home.x), 24, static_cast<int>(home.x + home.width), 52),
              154, 3);
}

TEST(TopBar, CloseTurnsRedOnlyUnderTheMouse) {
  PainterScope scope;
  PaintTarget idle(kBlack), on_close(kBlack), on_min(kBlack);
  PaintBar(idle);
  ui.hover_id = 21;
  PaintBar(on_close);
  ui.hover_id = 20;
  PaintBar(on_min);
  EXPECT_NEAR(MaxChannel(idle.canvas, 16, 952, 26, 980, 50), 168, 3);
  EXPECT_NEAR(MaxChannel(on_close.canvas, 16, 952, 26, 980, 50), 255, 3);
  EXPECT_NEAR(MaxChannel(on_close.canvas, 0, 952, 26, 980, 50), 120, 3);
  EXPECT_EQ(DifferentPixels(idle.canvas, on_min.canvas, 952, 26, 980, 50), 0);
  EXPECT_NEAR(MaxChannel(on_min.canvas, 16, 924, 26, 952, 50), 240, 3);
}

}  // namespace
