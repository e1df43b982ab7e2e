// The drawing toolkit against a real GDI+ drawing into a memory back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "render/fonts.h"
#include "render/painters.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/shapes.h"
#include "render/text.h"
#include "render/widgets.h"
#include "support/gdi_canvas.h"
#include "window/ui_state.h"

using namespace Gdiplus;

namespace {

constexpr uint32_t kBackground = 0x102030;

class Toolkit : public testing::Test {
 protected:
  void SetUp() override {
    EnsureGdiplus();
    CreateFontFamilies();
    ClearHitRegions();
    graphics = std::make_unique<Graphics>(canvas.dc);
    SetFrameGraphicsModes(*graphics);
  }
  void TearDown() override {
    graphics.reset();
    ClearHitRegions();
    ui = UiState{};
  }
  void Flush() { graphics->Flush(FlushIntentionSync); }

  GdiCanvas canvas{kBackground};
  std::unique_ptr<Graphics> graphics;
};

Font* LabelFont() { return GetFont(false, 14, kFontBold); }

TEST_F(Toolkit, FamiliesResolveInThisPrefixAndFallBackToTheFacesTheLauncherCarries) {
  ASSERT_NE(DisplayFamily(), nullptr);
  ASSERT_NE(UiFamily(), nullptr);
  EXPECT_EQ(ChooseFontFamily(L"Georgia", L"Times New Roman", true).source, FamilySource::kFirst);
  EXPECT_EQ(ChooseFontFamily(L"No Such Face", L"Times New Roman", true).source, FamilySource::kSecond);
  for (bool serif : {true, false}) {
    // A system with neither named family: the embedded face, not some
    // generic stand-in of the system's (which was a serif for both).
    FamilyChoice embedded = ChooseFontFamily(L"No Such Face", L"Nor This One", serif);
    ASSERT_EQ(embedded.source, FamilySource::kEmbedded) << serif;
    ASSERT_NE(embedded.family, nullptr);
    wchar_t name[LF_FACESIZE] = {};
    EXPECT_EQ(embedded.family->GetFamilyName(name), Ok);
    EXPECT_STREQ(name, serif ? kEmbeddedSerifFamily : kEmbeddedSansFamily);
    // Both styles the painters use really draw, bold heavier than regular,
    // accented capitals of the six languages included.
    int ink[2] = {};
    for (int style : {kFontRegular, kFontBold}) {
      Font font(embedded.family.get(), 16, style, UnitPixel);
      EXPECT_EQ(font.GetLastStatus(), Ok) << serif << " " << style;
      canvas.Fill(kBackground);
      DrawLabel(*graphics, L"ÇÉÜİĞŞ çéüığş", &font, 0xFFFFFFFF, 100, 100, kAlignLeft, 0);
      Flush();
      ink[style == kFontBold] = canvas.InkCount(100, 80, 300, 120, kBackground);
      EXPECT_GT(ink[style == kFontBold], 200) << serif << " " << style;
    }
    EXPECT_GT(ink[1], ink[0] * 11 / 10) << serif;
  }
}

TEST_F(Toolkit, FontCacheKeysOnTenthsOfAPixel) {
  Font* first = GetFont(false, 8.5f, kFontRegular);
  EXPECT_EQ(GetFont(false, 8.54f, kFontRegular), first);
  EXPECT_FLOAT_EQ(first->GetSize(), 8.5f);  // the first request decided the size
  EXPECT_NE(GetFont(false, 8.6f, kFontRegular), first);
  EXPECT_NE(GetFont(true, 8.5f, kFontRegular), first);
  EXPECT_NE(GetFont(false, 8.5f, kFontBold), first);
  EXPECT_EQ(first->GetUnit(), UnitPixel);
}

TEST_F(Toolkit, LabelWithoutMaximumIsAnchoredOnXByAlignment) {
  const std::wstring text = L"MMMM";
  struct Case {
    int align;
    float left_of_x;  // where the ink starts, relative to x, in text widths
  } cases[] = {{kAlignLeft, 0}, {kAlignCenter, -0.5f}, {kAlignRight, -1}, {5, -1}, {-1, -1}};
  for (const Case& c : cases) {
    canvas.Fill(kBackground);
    const float width = DrawLabel(*graphics, text, LabelFont(), 0xFFFFFFFF, 500, 200, c.align, 0);
    Flush();
    EXPECT_NEAR(width, MeasureLabel(*graphics, text, LabelFont()), 1.0f);
    const float expected_left = 500 + c.left_of_x * width;
    EXPECT_NEAR(canvas.FirstInkColumn(180, 220, kBackground), expected_left, 3) << c.align;
    EXPECT_NEAR(canvas.LastInkColumn(180, 220, kBackground), expected_left + width, 3) << c.align;
  }
}

TEST_F(Toolkit, LabelIsVerticallyCentredOnY) {
  DrawLabel(*graphics, L"HHHH", LabelFont(), 0xFFFFFFFF, 100, 300, kAlignLeft, 0);
  Flush();
  EXPECT_EQ(canvas.InkCount(90, 250, 300, 288, kBackground), 0);
  EXPECT_EQ(canvas.InkCount(90, 312, 300, 350, kBackground), 0);
  EXPECT_GT(canvas.InkCount(90, 293, 300, 307, kBackground), 20);
}

TEST_F(Toolkit, LongLabelIsCutAtItsMaximumWidth) {
  const std::wstring text = L"A label far wider than the box it is given";
  const float full = MeasureLabel(*graphics, text, LabelFont());
  ASSERT_GT(full, 120);
  const float width = DrawLabel(*graphics, text, LabelFont(), 0xFFFFFFFF, 100, 200, kAlignLeft, 120);
  Flush();
  EXPECT_FLOAT_EQ(width, 120);
  // Wine cuts without drawing the ellipsis; either way nothing passes the box.
  EXPECT_EQ(canvas.InkCount(221, 170, 999, 230, kBackground), 0);
  EXPECT_GT(canvas.InkCount(100, 170, 220, 230, kBackground), 50);
}

TEST_F(Toolkit, TrailingSpacesCountInTheDrawnWidth) {
  const float plain = DrawLabel(*graphics, L"ab", LabelFont(), 0xFFFFFFFF, 100, 100, kAlignLeft, 0);
  const float spaced = DrawLabel(*graphics, L"ab   ", LabelFont(), 0xFFFFFFFF, 100, 150, kAlignLeft, 0);
  // Windows counts the blanks; Wine 8's MeasureString ignores the flag.
  EXPECT_GT(spaced, plain + 5);
  // MeasureLabel leaves them out on Windows; Wine 8 counts them there too.
  EXPECT_LE(MeasureLabel(*graphics, L"ab   ", LabelFont()), spaced);
  EXPECT_NEAR(MeasureLabel(*graphics, L"ab", LabelFont()), plain, 1.0f);
}

TEST_F(Toolkit, EmptyLabelDrawsNothingAndHasNoWidth) {
  EXPECT_EQ(DrawLabel(*graphics, L"", LabelFont(), 0xFFFFFFFF, 500, 200, kAlignCenter, 0), 0);
  EXPECT_EQ(MeasureLabel(*graphics, L"", LabelFont()), 0);
  Flush();
  EXPECT_EQ(canvas.InkCount(0, 0, 1000, 560, kBackground), 0);
}

TEST_F(Toolkit, WrappedTextStaysInItsBox) {
  const std::wstring text =
      L"Many words that do not fit on one line of this narrow box wrap onto the next lines "
      L"and whatever is left over at the bottom is cut after the last whole word.";
  DrawWrappedText(*graphics, text, GetFont(false, 10, kFontRegular), 0xFFFFFFFF, 100, 100, 150, 60);
  Flush();
  EXPECT_GT(canvas.InkCount(100, 100, 250, 115, kBackground), 30);   // first line
  EXPECT_GT(canvas.InkCount(100, 140, 250, 160, kBackground), 30);   // a later line
  EXPECT_EQ(canvas.InkCount(0, 0, 1000, 98, kBackground), 0);
  EXPECT_EQ(canvas.InkCount(0, 162, 1000, 560, kBackground), 0);     // cut at the box
  EXPECT_EQ(canvas.InkCount(252, 0, 1000, 560, kBackground), 0);
}

TEST_F(Toolkit, FilledRoundedRectangleHasColourInsideAndRoundCorners) {
  FillRoundedRect(*graphics, Rgba(200, 50, 40, 255), 100, 100, 200, 100, 20);
  Flush();
  const uint32_t red = Rgb(200, 50, 40);
  EXPECT_EQ(canvas.At(200, 150), red);
  EXPECT_EQ(canvas.At(101, 150), red);   // straight left edge
  EXPECT_EQ(canvas.At(200, 101), red);   // straight top edge
  for (auto [x, y] : {std::pair{101, 101}, {298, 101}, {101, 198}, {298, 198}})
    EXPECT_EQ(canvas.At(x, y), kBackground) << x << "," << y;  // cut by the arcs
  EXPECT_EQ(canvas.At(99, 150), kBackground);
  EXPECT_EQ(canvas.At(301, 150), kBackground);
}

TEST_F(Toolkit, StrokedRoundedRectangleIsOnlyAnOutline) {
  StrokeRoundedRect(*graphics, Rgba(255, 255, 255, 255), 100, 100, 200, 100, 6, 1);
  Flush();
  EXPECT_EQ(canvas.At(200, 150), kBackground);
  EXPECT_NE(canvas.At(200, 100), kBackground);
  EXPECT_NE(canvas.At(100, 150), kBackground);
}

TEST_F(Toolkit, PanelBoxHasFrameParchmentAndALowShadow) {
  DrawPanelBox(*graphics, 200, 100, 400, 300);
  Flush();
  EXPECT_EQ(canvas.At(202, 250), Rgb(58, 18, 16));     // maroon frame
  EXPECT_EQ(canvas.At(400, 250), Rgb(236, 222, 196));  // parchment inside
  EXPECT_EQ(canvas.At(206, 250), Rgb(236, 222, 196));
  // The shadow reaches 12 pixels below the box but only 4 above it.
  EXPECT_NE(canvas.At(400, 408), kBackground);
  EXPECT_EQ(canvas.At(400, 413), kBackground);
  EXPECT_EQ(canvas.At(400, 95), kBackground);
  EXPECT_NE(canvas.At(400, 98), kBackground);
}

std::unique_ptr<Bitmap> WhiteSquare(int size) {
  auto bitmap = std::make_unique<Bitmap>(size, size, PixelFormat32bppARGB);
  Graphics g(bitmap.get());
  g.Clear(Color(255, 255, 255, 255));
  return bitmap;
}

TEST_F(Toolkit, TintedIconTakesTheTintAndItsScale) {
  icon_set["test"] = WhiteSquare(16);
  DrawTintedIcon(*graphics, "test", 500, 300, Rgba(255, 0, 0, 255), 0.8f);
  Flush();
  // 12.8 x 12.8 centred on (500, 300): x from 493.6 to 506.4.
  EXPECT_EQ(canvas.At(500, 300), Rgb(255, 0, 0));
  EXPECT_EQ(canvas.At(495, 296), Rgb(255, 0, 0));
  EXPECT_EQ(canvas.At(505, 305), Rgb(255, 0, 0));
  EXPECT_EQ(canvas.InkCount(0, 0, 1000, 560, kBackground), canvas.InkCount(492, 292, 508, 308, kBackground));
  EXPECT_EQ(canvas.At(491, 300), kBackground);
  EXPECT_EQ(canvas.At(509, 300), kBackground);
  icon_set.clear();
}

TEST_F(Toolkit, TintOfAlphaZeroAndMissingIconsDrawNothing) {
  icon_set["test"] = WhiteSquare(16);
  icon_set["empty"] = nullptr;  // its resource failed to load
  DrawTintedIcon(*graphics, "test", 500, 300, Rgba(255, 0, 0, 0), 1);
  DrawTintedIcon(*graphics, "empty", 500, 300, Rgba(255, 0, 0, 255), 1);
  DrawTintedIcon(*graphics, "unknown", 500, 300, Rgba(255, 0, 0, 255), 1);
  DrawIcon(*graphics, "empty", 100, 100);
  DrawIcon(*graphics, "unknown", 100, 100);
  Flush();
  EXPECT_EQ(canvas.InkCount(0, 0, 1000, 560, kBackground), 0);
  DrawIcon(*graphics, "test", 100, 100);  // natural size, top-left at (100, 100)
  Flush();
  EXPECT_EQ(canvas.InkCount(0, 0, 1000, 560, kBackground), 256);
  EXPECT_EQ(canvas.At(100, 100), Rgb(255, 255, 255));
  EXPECT_EQ(canvas.At(115, 115), Rgb(255, 255, 255));
  icon_set.clear();
}

TEST_F(Toolkit, MissingResourceGivesNoBitmap) {
  EXPECT_EQ(LoadResourceBitmap(4242), nullptr);
}

TEST_F(Toolkit, ButtonsRegisterTheirRegionAndShowHover) {
  constexpr int32_t kHovered = 201;
  DrawButton(*graphics, L"FECHAR", 650, 404, 100, 30, true, 200, "", kHovered);
  DrawButton(*graphics, L"ABRIR", 534, 404, 100, 30, false, 201, "", kHovered);
  Flush();
  EXPECT_EQ(canvas.At(654, 410), Rgb(132, 40, 32));   // primary face, not hovered
  EXPECT_EQ(canvas.At(538, 410), Rgb(226, 210, 182)); // secondary face, hovered
  EXPECT_EQ(HitTest(700, 420), 200);
  EXPECT_EQ(HitTest(540, 410), 201);
  EXPECT_EQ(HitTest(640, 410), -1);
  EXPECT_GT(canvas.InkCount(660, 412, 740, 426, Rgb(132, 40, 32)), 20);
}

TEST_F(Toolkit, ModalBackdropDarkensEverythingAndBlocksClicks) {
  AddHitRegion(756, 480, 188, 42, 53);
  DrawModalBackdrop(*graphics, 255);
  Flush();
  EXPECT_EQ(canvas.At(0, 0), 0u);
  EXPECT_EQ(canvas.At(999, 559), 0u);
  EXPECT_EQ(HitTest(800, 500), kModalBlocker);
  EXPECT_EQ(HitTest(999, 559), kModalBlocker);
}

}  // namespace
