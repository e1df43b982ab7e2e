// The news carousel, its cards and the detail view, painted by a real GDI+
// into a memory back buffer; checked through pixels and the hit regions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "content/news.h"
#include "core/languages.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/news_card.h"
#include "support/card_look.h"
#include "render/news_carousel.h"
#include "render/news_pictures.h"
#include "render/painters.h"
#include "support/gdi_canvas.h"
#include "support/test_clock.h"
#include "support/frame_records.h"
#include "window/ui_state.h"

using namespace Gdiplus;

namespace {

constexpr uint32_t kBackground = 0x102030;
constexpr double kNow = 1000.0;

const uint32_t kCardColours[] = {Rgb(200, 30, 30), Rgb(30, 200, 30), Rgb(30, 30, 200),
                                 Rgb(200, 200, 30), Rgb(30, 200, 200)};

std::unique_ptr<Bitmap> SolidPicture(uint32_t rgb, int width = 432, int height = 224) {
  auto picture = std::make_unique<Bitmap>(width, height, PixelFormat32bppARGB);
  Graphics g(picture.get());
  g.Clear(Color(255, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
  return picture;
}

// Vertical bands of colour from left to right: {width, rgb}...
std::unique_ptr<Bitmap> BandedPicture(int width, int height, bool horizontal,
                                      std::vector<std::pair<int, uint32_t>> bands) {
  auto picture = std::make_unique<Bitmap>(width, height, PixelFormat32bppARGB);
  Graphics g(picture.get());
  int at = 0;
  for (auto [size, rgb] : bands) {
    SolidBrush brush(Color(255, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
    if (horizontal) g.FillRectangle(&brush, 0, at, width, size);
    else g.FillRectangle(&brush, at, 0, size, height);
    at += size;
  }
  return picture;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    if (std::abs(d) > tolerance) return false;
  }
  return true;
}

const uint32_t kParchment = Rgb(236, 222, 196);

class NewsPanel : public testing::Test {
 protected:
  void SetUp() override {
    EnsureGdiplus();
    CreateFontFamilies();
    LoadEmbeddedImages();
    ClearHitRegions();
    ReleaseNews();
    ui = UiState{};
    // The interface starts at the tests' moment, as the window's does at its start.
    ui.start_time = ui.last_card_change = ui.speed_sample_time = kNow;
    current_language.store(0);
    graphics = std::make_unique<Graphics>(canvas.dc);
    SetFrameGraphicsModes(*graphics);
  }
  void TearDown() override {
    graphics.reset();
    ReleaseBackBuffer();
    ClearHitRegions();
    ReleaseNews();
    ui = UiState{};
    current_language.store(0);
  }

  // Cards 0, 1, ... with pictures of their own colours.
  void MakeCards(int count) {
    for (int i = 0; i < count; ++i) {
      NewsCard card;
      card.tag = L"NOTAS";
      card.title = L"Card " + std::to_wstring(i);
      card.date = L"2026-12-12";
      news_list.push_back(std::move(card));
    }
    for (int i = 0; i < count; ++i) SetNewsPicture(i, SolidPicture(kCardColours[i % 5]));
  }

  void Paint(double now = kNow) {
    canvas.Fill(kBackground);
    ClearHitRegions();
    PaintNewsCarouselAt(*graphics, now);
    graphics->Flush(FlushIntentionSync);
  }

  std::vector<HitRegion> Regions(int id) const {
    std::vector<HitRegion> found;
    for (const HitRegion& r : hit_regions)
      if (r.id == id) found.push_back(r);
    return found;
  }

  void ExpectOneRegion(int id, float x, float y, float w, float h) const {
    SCOPED_TRACE(id);
    const std::vector<HitRegion> found = Regions(id);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].x, x, 0.01);
    EXPECT_NEAR(found[0].y, y, 0.01);
    EXPECT_NEAR(found[0].width, w, 0.01);
    EXPECT_NEAR(found[0].height, h, 0.01);
  }

  // Time since the slide's start at which its eased progress is e.
  static double TimeForEased(double e) { return 0.32 * (1 - std::sqrt(1 - e)); }

  GdiCanvas canvas{kBackground};
  std::unique_ptr<Graphics> graphics;
};

// Picture box centres at rest: left card, centre card, right card.
constexpr int kLeftPicture[2] = {141, 209};
constexpr int kCentrePicture[2] = {336, 160};
constexpr int kRightPicture[2] = {533, 209};

TEST_F(NewsPanel, NoCardsDrawNothing) {
  Paint();
  EXPECT_EQ(canvas.InkCount(0, 0, 1000, 560, kBackground), 0);
  EXPECT_TRUE(hit_regions.empty());
}

TEST_F(NewsPanel, OneCardStaysCentredWithOneWideDot) {
  MakeCards(1);
  Paint();
  EXPECT_TRUE(Regions(22).empty());
  EXPECT_TRUE(Regions(23).empty());
  ExpectOneRegion(24, 242, 366, 188, 32);
  ExpectOneRegion(25, 228, 112, 216, 250);
  ExpectOneRegion(30, 322, 424, 24, 14);
  EXPECT_EQ(hit_regions.size(), 3u);
  EXPECT_TRUE(Near(canvas.At(kCentrePicture[0], kCentrePicture[1]), kCardColours[0], 8));
  // No side cards.
  EXPECT_EQ(canvas.InkCount(0, 100, 215, 420, kBackground), 0);
  EXPECT_EQ(canvas.InkCount(458, 100, 1000, 420, kBackground), 0);
  // One dot, 20 wide from x 324, in gold.
  EXPECT_TRUE(Near(canvas.At(334, 431), Rgb(214, 176, 108), 12));
  EXPECT_EQ(canvas.InkCount(300, 428, 322, 440, kBackground), 0);  // below the card's shadow
  EXPECT_EQ(canvas.InkCount(346, 428, 370, 440, kBackground), 0);
}

TEST_F(NewsPanel, TwoCardsShowTheOtherCardOnBothSides) {
  MakeCards(2);
  Paint();
  ExpectOneRegion(22, 66, 140, 150, 246);
  ExpectOneRegion(23, 458, 140, 150, 246);
  EXPECT_TRUE(Near(canvas.At(kLeftPicture[0], kLeftPicture[1]), kCardColours[1], 8));
  EXPECT_TRUE(Near(canvas.At(kRightPicture[0], kRightPicture[1]), kCardColours[1], 8));
  EXPECT_TRUE(Near(canvas.At(kCentrePicture[0], kCentrePicture[1]), kCardColours[0], 8));

  // Sliding right: card 1 comes in from the right. The copy of card 0 that
  // would sit 1.6 steps out on the right is not drawn.
  ui.current_card = 1;
  ui.slide_direction = 1;
  ui.slide_start = kNow - TimeForEased(0.4);
  Paint();
  EXPECT_EQ(ui.slide_direction, 1);
  EXPECT_TRUE(Regions(22).empty());
  EXPECT_TRUE(Regions(23).empty());
  EXPECT_EQ(canvas.InkCount(645, 100, 1000, 420, kBackground), 0);
  EXPECT_EQ(canvas.InkCount(0, 100, 80, 420, kBackground), 0);
}

TEST_F(NewsPanel, FarCardsAreInvisibleAtRest) {
  MakeCards(5);
  Paint();
  EXPECT_EQ(canvas.InkCount(0, 100, 58, 420, kBackground), 0);   // only the far left slot reaches here
  EXPECT_EQ(canvas.InkCount(618, 100, 1000, 420, kBackground), 0);  // only the far right slot
  std::vector<int> ids;
  for (const HitRegion& r : hit_regions) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<int>{22, 23, 24, 25, 30, 31, 32, 33, 34}));
  EXPECT_TRUE(Near(canvas.At(kLeftPicture[0], kLeftPicture[1]), kCardColours[4], 8));
  EXPECT_TRUE(Near(canvas.At(kRightPicture[0], kRightPicture[1]), kCardColours[1], 8));
}

TEST_F(NewsPanel, SlideFadesAFarCardInAndSwitchesToFeaturedPastHalfWay) {
  MakeCards(5);
  ui.current_card = 1;
  ui.slide_direction = 1;
  // Early: card 4 (going out on the left) fades towards the far left slot,
  // card 3 is still gone; card 2 fades in on the far right.
  ui.slide_start = kNow - TimeForEased(0.45);
  Paint();
  EXPECT_GT(canvas.InkCount(0, 100, 58, 420, kBackground), 0);
  EXPECT_GT(canvas.InkCount(618, 100, 1000, 420, kBackground), 0);
  // The incoming card sits at 0.55: small layout, header where the
  // featured layout would have its picture. The outgoing card, at -0.45,
  // is still the featured one; side cards have no regions.
  const CardRect incoming = CardSlotRect(0.55f);
  const int px = static_cast<int>(incoming.x + 20);
  const int py = static_cast<int>(incoming.y + 20);
  EXPECT_TRUE(Near(canvas.At(px, py), kParchment, 2)) << std::hex << canvas.At(px, py);
  const CardRect outgoing = CardSlotRect(-0.45f);
  ExpectOneRegion(25, outgoing.x, outgoing.y, outgoing.w, outgoing.h - 52);
  EXPECT_TRUE(Regions(22).empty());
  EXPECT_TRUE(Regions(23).empty());

  // Past half-way the incoming card (at 0.45) is the featured one, with
  // its button and body regions even though the slide still runs.
  ui.slide_start = kNow - TimeForEased(0.55);
  Paint();
  const CardRect featured = CardSlotRect(0.45f);
  EXPECT_TRUE(Near(canvas.At(static_cast<int>(featured.x + 20), static_cast<int>(featured.y + 20)),
                   kCardColours[1], 10));
  ExpectOneRegion(24, featured.x + 14, featured.y + featured.h - 48, featured.w - 28, 32);
  ExpectOneRegion(25, featured.x, featured.y, featured.w, featured.h - 52);
  EXPECT_TRUE(Regions(22).empty());
  EXPECT_TRUE(Regions(23).empty());
}

TEST_F(NewsPanel, TheFirstFrameAfterTheSlideEndsItAndDrawsTheRestingLayout) {
  MakeCards(3);
  ui.current_card = 2;
  ui.slide_direction = -1;
  ui.slide_start = kNow - 0.3199;
  Paint();
  EXPECT_EQ(ui.slide_direction, -1);
  EXPECT_TRUE(Regions(22).empty());
  ui.slide_start = kNow - 0.321;
  Paint();
  EXPECT_EQ(ui.slide_direction, 0);
  ExpectOneRegion(22, 66, 140, 150, 246);
  ExpectOneRegion(23, 458, 140, 150, 246);
  EXPECT_TRUE(Near(canvas.At(kCentrePicture[0], kCentrePicture[1]), kCardColours[2], 8));
}

TEST_F(NewsPanel, FiveDotsWithTheThirdCurrent) {
  MakeCards(5);
  ui.current_card = 2;
  Paint();
  const float lefts[] = {300, 312, 324, 348, 360};
  for (int j = 0; j < 5; ++j) {
    SCOPED_TRACE(j);
    ExpectOneRegion(30 + j, lefts[j] - 2, 424, j == 2 ? 24 : 12, 14);
    const int middle = static_cast<int>(lefts[j]) + (j == 2 ? 10 : 4);
    EXPECT_TRUE(Near(canvas.At(middle, 431), j == 2 ? Rgb(214, 176, 108) : Rgb(110, 90, 70), 12));
  }
  EXPECT_EQ(canvas.At(346, 431), kBackground);  // the gap after the wide dot
}

TEST_F(NewsPanel, ReadMoreButtonShowsTheHover) {
  MakeCards(1);
  Paint();
  EXPECT_TRUE(Near(canvas.At(250, 372), Rgb(110, 36, 30), 3));
  ui.hover_id = 24;
  Paint();
  EXPECT_TRUE(Near(canvas.At(250, 372), Rgb(140, 46, 38), 3));
}

TEST_F(NewsPanel, PicturesAreCroppedToTheirBoxNotStretched) {
  // Featured box (240, 124, 192, 112): a 3:1 picture loses its sides, a
  // 1:3 one its bottom, so only the green parts can show.
  NewsCard wide;
  wide.title = L"Wide";
  const auto wide_picture = BandedPicture(
      300, 100, false, {{60, Rgb(0, 0, 255)}, {180, Rgb(0, 255, 0)}, {60, Rgb(255, 0, 0)}});
  PaintNewsCard(*graphics, wide, wide_picture.get(), CardRect{228, 112, 216, 302}, 1, true, -1,
                CardLookNow());
  NewsCard tall;
  tall.title = L"Tall";
  const auto tall_picture =
      BandedPicture(100, 300, true, {{60, Rgb(0, 255, 0)}, {240, Rgb(0, 0, 255)}});
  PaintNewsCard(*graphics, tall, tall_picture.get(), CardRect{528, 112, 216, 302}, 1, true, -1,
                CardLookNow());
  graphics->Flush(FlushIntentionSync);
  for (int dx : {0, 300}) {
    SCOPED_TRACE(dx);
    for (auto [x, y] : {std::pair{242, 126}, {430, 126}, {336, 150}, {242, 190}, {430, 190}})
      EXPECT_TRUE(Near(canvas.At(x + dx, y), Rgb(0, 255, 0), 24)) << x << "," << y;
  }
}

TEST_F(NewsPanel, OpacityScalesTheWholeCardAndNearZeroDrawsNothing) {
  NewsCard card;
  card.title = L"Faded";
  card.tag = L"NOTAS";
  canvas.Fill(0x000000);
  PaintNewsCard(*graphics, card, nullptr, CardRect{66, 140, 150, 246}, 0.5f, false, 22,
                CardLookNow());
  graphics->Flush(FlushIntentionSync);
  // Parchment at alpha 127 over maroon at alpha 127 over black.
  const float a = 127.0f / 255;
  const uint32_t expected = Rgb(static_cast<uint8_t>(236 * a + 58 * a * (1 - a)),
                                static_cast<uint8_t>(222 * a + 18 * a * (1 - a)),
                                static_cast<uint8_t>(196 * a + 16 * a * (1 - a)));
  EXPECT_TRUE(Near(canvas.At(141, 345), expected, 4)) << std::hex << canvas.At(141, 345);
  ExpectOneRegion(22, 66, 140, 150, 246);

  ClearHitRegions();
  canvas.Fill(0x000000);
  PaintNewsCard(*graphics, card, nullptr, CardRect{66, 140, 150, 246}, 0.02f, false, 22,
                CardLookNow());
  graphics->Flush(FlushIntentionSync);
  EXPECT_EQ(canvas.InkCount(0, 0, 1000, 560, 0x000000), 0);
  EXPECT_TRUE(hit_regions.empty());
}

TEST_F(NewsPanel, LongTitlesAndTextsStayInsideTheirBoxes) {
  NewsCard card;
  card.tag = L"NOTAS";
  card.title = L"Um título muito comprido que nunca cabe numa carta";
  for (int i = 0; i < 40; ++i) card.text += L"palavra ";
  card.date = L"2026-12-12";
  PaintNewsCard(*graphics, card, nullptr, CardRect{66, 140, 150, 246}, 1, false, -1,
                CardLookNow());  // small
  PaintNewsCard(*graphics, card, nullptr, CardRect{228, 112, 216, 302}, 1, true, -1,
                CardLookNow());  // featured
  graphics->Flush(FlushIntentionSync);
  // Small card: the title ends 14 px before the card's edge; below the text
  // box (to y 339) the parchment is clean down to the footer line (356).
  EXPECT_GT(canvas.InkCount(80, 252, 202, 268, kParchment), 0);
  EXPECT_EQ(canvas.InkCount(203, 250, 211, 270, kParchment), 0);
  EXPECT_GT(canvas.InkCount(78, 269, 204, 339, kParchment), 0);
  EXPECT_EQ(canvas.InkCount(72, 341, 210, 354, kParchment), 0);
  // Featured card: title up to x 430, text box to y 334, button from 366.
  EXPECT_EQ(canvas.InkCount(431, 245, 438, 268, kParchment), 0);
  EXPECT_GT(canvas.InkCount(240, 270, 432, 334, kParchment), 0);
  EXPECT_EQ(canvas.InkCount(235, 336, 438, 364, kParchment), 0);
}

// The window's back buffer is compatible with the screen, not a DIB like the
// test canvas; Wine draws text differently there, so the check runs on such
// a buffer too.
TEST_F(NewsPanel, LongTitleStaysInsideItsBoxOnAScreenCompatibleBuffer) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 1000, 560);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  std::vector<uint32_t> pixels(1000 * 560);
  {
    Graphics g(dc);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    NewsCard card;
    card.title = L"A very long headline that will never fit a small card at all";
    PaintNewsCard(g, card, nullptr, CardRect{66, 140, 150, 246}, 1, false, -1, CardLookNow());
    g.Flush(FlushIntentionSync);
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 1000;
  info.bmiHeader.biHeight = -560;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SelectObject(dc, previous);
  const int rows = GetDIBits(dc, bitmap, 0, 560, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(rows, 560);
  int inside = 0, beyond = 0;
  for (int y = 250; y < 270; ++y)
    for (int x = 80; x < 211; ++x) {
      if ((pixels[y * 1000 + x] & 0xFFFFFF) == kParchment) continue;
      (x <= 202 ? inside : beyond)++;
    }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(beyond, 0);  // the title box ends 14 px before the card's edge
}

struct TagCase {
  int language;
  std::wstring tag;
  std::wstring small;
  std::wstring caption;
};

TEST_F(NewsPanel, TagOfSmallCardsAndCaptionOfTheFeaturedCard) {
  const TagCase cases[] = {
      {0, L"NOTAS", L"NOTAS", L"Notas"},
      {1, L"NOTAS", L"NOTES", L"Notes"},
      {4, L"NOTAS", L"NEWS", L"News"},
      {5, L"NOTAS", L"NOTLAR", L"Notlar"},
      {0, L"NOTES", L"NOTES", L"Notes"},
      {4, L"NOTES", L"NOTES", L"Notes"},
      {0, L"", L"", L"Notas"},
      {4, L"", L"", L"News"},
      {0, L"EVENTO", L"EVENTO", L"Evento"},
      {0, L"NOTÍCIAS", L"NOTÍCIAS", L"Notícias"},
      {0, L"Notas", L"Notas", L"Notas"},
      {0, L"X", L"X", L"X"},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tag) + " in " + std::to_string(c.language));
    EXPECT_EQ(NewsTagLabel(c.language, c.tag), c.small);
    EXPECT_EQ(NewsCaptionText(c.language, c.tag), c.caption);
  }
}

TEST_F(NewsPanel, DetailViewShowsTheOpenButtonOnlyForALink) {
  MakeCards(2);
  news_list[1].link = L"https://korvan.example/news/1";
  ui.detail_card = 0;
  canvas.Fill(kBackground);
  PaintNewsDetail(*graphics, FrameRecordAt(kNow).picture.detail);
  graphics->Flush(FlushIntentionSync);
  ASSERT_EQ(hit_regions.size(), 3u);
  ExpectOneRegion(200, 650, 404, 100, 30);
  EXPECT_TRUE(Regions(201).empty());
  EXPECT_EQ(HitTest(400, 300), 300);  // inside the box, outside the buttons
  EXPECT_EQ(HitTest(20, 20), 300);    // the whole window is blocked
  EXPECT_EQ(HitTest(700, 420), 200);
  EXPECT_TRUE(Near(canvas.At(500, 160), kCardColours[0], 8));  // the card's picture

  ClearHitRegions();
  ui.detail_card = 1;
  PaintNewsDetail(*graphics, FrameRecordAt(kNow).picture.detail);
  ExpectOneRegion(201, 534, 404, 100, 30);
  ExpectOneRegion(200, 650, 404, 100, 30);
  EXPECT_EQ(HitTest(580, 420), 201);
}

TEST_F(NewsPanel, DetailViewOfACardNoLongerListedDrawsNothing) {
  MakeCards(2);
  for (int detail : {2, 12, -1}) {
    SCOPED_TRACE(detail);
    ui.detail_card = detail;
    canvas.Fill(kBackground);
    ClearHitRegions();
    PaintNewsDetail(*graphics, FrameRecordAt(kNow).picture.detail);
    graphics->Flush(FlushIntentionSync);
    EXPECT_EQ(canvas.InkCount(0, 0, 1000, 560, kBackground), 0);
    EXPECT_TRUE(hit_regions.empty());
  }
}

TEST_F(NewsPanel, DetailViewWithoutPictureLeavesItsBoxEmpty) {
  MakeCards(1);
  SetNewsPicture(0, nullptr);
  ui.detail_card = 0;
  PaintNewsDetail(*graphics, FrameRecordAt(kNow).picture.detail);
  graphics->Flush(FlushIntentionSync);
  // Parchment where the picture and its outline would be.
  EXPECT_EQ(canvas.InkCount(244, 84, 756, 238, kParchment), 0);
}

TEST_F(NewsPanel, DetailPictureIsCroppedFromTheTop) {
  MakeCards(1);
  // Box (246, 86, 508, 150): a 1:3 picture shows its top 29.5 rows only.
  SetNewsPicture(0, BandedPicture(100, 300, true, {{40, Rgb(0, 255, 0)}, {260, Rgb(0, 0, 255)}}));
  ui.detail_card = 0;
  PaintNewsDetail(*graphics, FrameRecordAt(kNow).picture.detail);
  graphics->Flush(FlushIntentionSync);
  for (auto [x, y] : {std::pair{250, 90}, {750, 232}, {500, 160}})
    EXPECT_TRUE(Near(canvas.At(x, y), Rgb(0, 255, 0), 24)) << x << "," << y;
}

TEST_F(NewsPanel, FrameStacksTheDetailViewOverTheCarousel) {
  MakeCards(3);
  GdiCanvas target(0xFFFFFF);
  PaintFrame(target.dc, TickRecord());
  EXPECT_EQ(HitTest(141, 260), 22);
  EXPECT_EQ(HitTest(336, 200), 25);
  EXPECT_EQ(HitTest(336, 380), 24);
  ui.detail_card = 1;
  PaintFrame(target.dc, TickRecord());
  EXPECT_EQ(HitTest(141, 260), 300);
  EXPECT_EQ(HitTest(336, 200), 300);
  EXPECT_EQ(HitTest(336, 431), 300);
  EXPECT_EQ(HitTest(700, 420), 200);
}

}  // namespace
