// The carousel draws each card from a picture painted once: at rest the
// picture must land exactly where the card itself would be painted, and a
// card whose look changes (the read-more button under the mouse, another
// language, news read again) must not be drawn from an old picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "content/news.h"
#include "render/news_card.h"
#include "support/card_look.h"
#include "render/news_card_pictures.h"
#include "render/news_carousel.h"
#include "render/news_pictures.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "support/painter_scope.h"
#include "support/frame_records.h"

using namespace Gdiplus;

namespace {

constexpr uint32_t kBackground = 0x203040;

// Pixels of the carousel's area further apart than `tolerance` on a channel.
int FarPixels(const GdiCanvas& a, const GdiCanvas& b, int tolerance) {
  GdiFlush();
  int count = 0;
  for (int y = 66; y < 467; ++y)
    for (int x = 0; x < 1000; ++x)
      for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a.At(x, y) >> shift) & 255) - static_cast<int>((b.At(x, y) >> shift) & 255);
        if (std::abs(d) > tolerance) {
          ++count;
          break;
        }
      }
  return count;
}

struct NewsScope {
  NewsScope() { LoadNews(); }
  ~NewsScope() {
    ReleaseNewsCardPictures();
    ReleaseNews();
  }
};

TEST(NewsCardPictures, AtRestLandWhereTheCardsThemselvesWouldBePainted) {
  PainterScope scope;
  NewsScope news;
  ASSERT_EQ(NewsCardCount(), 3);
  for (int hover : {-1, 24}) {
    ui.hover_id = hover;
    PaintTarget direct(kBackground), pictured(kBackground);
    // The resting carousel around card 0: card 2 left, card 1 right, card 0 in the centre.
    PaintNewsCard(direct.g(), news_list[2], NewsPicture(2), CardSlotRect(-1), 1, false, -1,
                  CardLookNow());
    PaintNewsCard(direct.g(), news_list[1], NewsPicture(1), CardSlotRect(1), 1, false, -1,
                  CardLookNow());
    PaintNewsCard(direct.g(), news_list[0], NewsPicture(0), CardSlotRect(0), 1, true, -1,
                  CardLookNow());
    direct.Flush();
    ui.current_card = 0;
    ui.slide_direction = 0;
    PaintNewsCarouselAt(pictured.g(), kTestNow);
    pictured.Flush();
    // The page dots are the carousel's own; below the cards' shadows.
    for (int y = 424; y < 440; ++y)
      for (int x = 250; x < 420; ++x) pictured.canvas.pixels[y * 1000 + x] = direct.canvas.pixels[y * 1000 + x];
    // Blending a kept picture rounds once more than painting in place, which
    // moves a few edge pixels by a few steps; a picture one pixel off its
    // place would move thousands.
    EXPECT_LE(FarPixels(direct.canvas, pictured.canvas, 2), 12) << hover;
    EXPECT_EQ(FarPixels(direct.canvas, pictured.canvas, 12), 0) << hover;
  }
}

TEST(NewsCardPictures, ANewLookIsPaintedAgain) {
  PainterScope scope;
  NewsScope news;
  PaintTarget first(kBackground), lit(kBackground), again(kBackground);
  ui.current_card = 0;
  PaintNewsCarouselAt(first.g(), kTestNow);
  ui.hover_id = 24;  // the read-more button under the mouse
  PaintNewsCarouselAt(lit.g(), kTestNow);
  first.Flush();
  lit.Flush();
  EXPECT_GT(DifferentPixels(first.canvas, lit.canvas, 242, 366, 430, 398), 500);
  // Read again in another language: the centre card's picture follows.
  ui.hover_id = -1;
  current_language.store(1);
  LoadNews();
  PaintNewsCarouselAt(again.g(), kTestNow);
  again.Flush();
  EXPECT_GT(DifferentPixels(first.canvas, again.canvas, 228, 112, 444, 414), 100);
}

// The back of an opaque card paints its shadow layers only outside the
// frame, and the frame's colour only outside the parchment, where they show:
// pixel for pixel what painting every layer whole paints. Fractional
// rectangles too, as a slide places cards painted without a picture.
TEST(NewsCardBack, PaintsExactlyWhatEveryLayerPaintedWholePaints) {
  PainterScope scope;
  const CardRect rects[] = {CardSlotRect(0), CardSlotRect(1), {100.4f, 90.7f, 183.3f, 271.6f}};
  for (const CardRect& r : rects) {
    PaintTarget back(kBackground), whole(kBackground);
    PaintNewsCardBack(back.g(), r, 1);
    back.Flush();
    for (int k = 6; k >= 1; --k) {
      const float s = static_cast<float>(k);
      FillRoundedRect(whole.g(), Rgba(0, 0, 0, 18), r.x - s + 3, r.y - s + 6, r.w + 2 * s, r.h + 2 * s, 8);
    }
    FillRoundedRect(whole.g(), Palette::Maroon, r.x, r.y, r.w, r.h, 6);
    StrokeRoundedRect(whole.g(), Rgba(150, 70, 50, 255), r.x, r.y, r.w, r.h, 6, 1);
    FillRoundedRect(whole.g(), Palette::Parchment, r.x + 5, r.y + 5, r.w - 10, r.h - 10, 4);
    whole.Flush();
    EXPECT_EQ(DifferentPixels(back.canvas, whole.canvas, 0, 0, 1000, 560), 0) << r.x << "," << r.y;
  }
}

// A frame at rest paints the pictures of the cards it shows and no others:
// the first frame waits for nothing else. The next slide's pictures come
// ahead of it, one a call, and then there is nothing left to paint.
TEST(NewsCardPictures, AtRestOnlyTheCardsShownArePaintedTheNextSlidesComeOneACall) {
  PainterScope scope;
  NewsScope news;
  ASSERT_EQ(NewsCardCount(), 3);
  ui.current_card = 0;
  ui.slide_direction = 0;
  PaintTarget target(kBackground);
  PaintNewsCarouselAt(target.g(), kTestNow);
  const NewsCarouselInput resting = FrameRecordAt(kTestNow).picture.carousel;
  const CardLook look = CardLookNow();
  // Shown: card 0 in the centre, card 2 left and card 1 right, all kept.
  EXPECT_FALSE(PrepareNewsCardPicture(0, true, look));
  EXPECT_FALSE(PrepareNewsCardPicture(2, false, look));
  EXPECT_FALSE(PrepareNewsCardPicture(1, false, look));
  // The advance brings card 1 to the centre beside cards 0 and 2 small.
  int painted = 0;
  while (PrepareCarouselAhead(resting)) ASSERT_LE(++painted, 3);
  EXPECT_EQ(painted, 2);  // card 1 featured and card 0 small; card 2 small was kept
  EXPECT_FALSE(PrepareNewsCardPicture(1, true, look));
  EXPECT_FALSE(PrepareNewsCardPicture(0, false, look));
}

}  // namespace
