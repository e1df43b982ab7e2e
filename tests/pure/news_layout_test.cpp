#include "render/news_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

void ExpectRect(const CardRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3);
  EXPECT_NEAR(r.y, y, 1e-3);
  EXPECT_NEAR(r.w, w, 1e-3);
  EXPECT_NEAR(r.h, h, 1e-3);
}

struct SlotCase {
  float position;
  CardRect rect;
};

TEST(CardSlotRect, SlotsAndTheWayBetweenThem) {
  const SlotCase cases[] = {
      {-3, {-60, 150, 150, 246}},  {-2, {-60, 150, 150, 246}},  {-1.5f, {3, 145, 150, 246}},
      {-1, {66, 140, 150, 246}},   {-0.5f, {147, 126, 183, 274}}, {0, {228, 112, 216, 302}},
      {0.25f, {285.5f, 119, 199.5f, 288}}, {0.5f, {343, 126, 183, 274}}, {1, {458, 140, 150, 246}},
      {1.5f, {521, 145, 150, 246}}, {2, {584, 150, 150, 246}}, {7, {584, 150, 150, 246}},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.position);
    ExpectRect(CardSlotRect(c.position), c.rect.x, c.rect.y, c.rect.w, c.rect.h);
  }
  for (float p = -1; p <= 1; p += 0.125f) EXPECT_NEAR(CardSlotRect(p).w, 216 - 66 * std::fabs(p), 1e-3);
}

TEST(SlideProgressAt, EasesAndEndsAfterItsCourse) {
  EXPECT_EQ(SlideProgressAt(0, 5, 5).eased, 1);
  EXPECT_FALSE(SlideProgressAt(0, 5, 5).finished);
  EXPECT_NEAR(SlideProgressAt(1, 10, 10).eased, 0, 1e-6);
  // Fast start, soft end: a quarter of the time covers 7/16 of the way.
  EXPECT_NEAR(SlideProgressAt(1, 10, 10 + 0.08).eased, 0.4375, 1e-5);
  EXPECT_NEAR(SlideProgressAt(-1, 10, 10 + 0.32 * (1 - std::sqrt(0.5))).eased, 0.5, 1e-5);
  EXPECT_FALSE(SlideProgressAt(1, 10, 10.319).finished);
  const SlideProgress done = SlideProgressAt(1, 10, 10.32);
  EXPECT_TRUE(done.finished);
  EXPECT_EQ(done.eased, 1);
  EXPECT_TRUE(SlideProgressAt(-1, 10, 99).finished);
}

// "card@position:hit" per painted entry, in painting order, featured ones
// marked with "*" and opacities below 1 given after "~".
std::string Describe(const std::vector<CarouselEntry>& entries) {
  std::string out;
  for (const CarouselEntry& e : entries) {
    char part[64];
    snprintf(part, sizeof part, "%s%d@%g:%d", e.featured ? "*" : "", e.card, e.position, e.hit_id);
    out += part;
    if (e.opacity < 1) {
      snprintf(part, sizeof part, "~%g", e.opacity);
      out += part;
    }
    out += " ";
  }
  return out;
}

struct CarouselCase {
  const char* name;
  int cards;
  int current;
  float offset;
  bool sliding;
  const char* entries;
};

TEST(CarouselEntries, WhichCardsWhereInWhatOrder) {
  const CarouselCase cases[] = {
      {"no cards", 0, 0, 0, false, ""},
      {"one card", 1, 0, 0, false, "*0@0:-1 "},
      {"one card, off centre", 1, 0, 0.5f, true, ""},
      {"two cards at rest: the other on both sides", 2, 0, 0, false, "1@-1:22 1@1:23 *0@0:-1 "},
      {"two cards sliding: the copy beyond 1.01 is skipped", 2, 1, 0.6f, true,
       "1@0.6:-1 *0@-0.4:-1 "},
      {"three cards at rest: far cards invisible", 3, 0, 0, false,
       "1@-2:-1~0 2@2:-1~0 2@-1:22 1@1:23 *0@0:-1 "},
      {"five cards, current wraps", 5, 4, 0, false,
       "2@-2:-1~0 1@2:-1~0 3@-1:22 0@1:23 *4@0:-1 "},
      {"slide right at its start", 5, 1, 1, true,
       "3@3:-1~0 2@2:-1~0 4@-1:-1 1@1:-1 *0@0:-1 "},
      {"slide left early: far one fades in, other side fades out", 5, 2, -0.75f, true,
       "0@-2.75:-1~0 1@-1.75:-1~0.25 4@1.25:-1~0.75 2@-0.75:-1 *3@0.25:-1 "},
      {"half-way: both middle cards small", 3, 1, 0.5f, true,
       "0@2.5:-1~0 2@-1.5:-1~0.5 2@1.5:-1~0.5 0@-0.5:-1 1@0.5:-1 "},
      {"just past half-way: the incoming card is featured", 3, 1, 0.49f, true,
       "0@2.49:-1~0 2@-1.51:-1~0.49 2@1.49:-1~0.51 0@-0.51:-1 *1@0.49:-1 "},
  };
  for (const CarouselCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(CarouselEntries(c.cards, c.current, c.offset, c.sliding)), c.entries);
  }
}

TEST(CarouselEntries, SideCardsWithinOneAndAHalfStepsCarryRegionsAtRest) {
  // Positions as they come out of a stale offset at rest.
  const std::vector<CarouselEntry> e = CarouselEntries(5, 0, 0.7f, false);
  for (const CarouselEntry& entry : e) {
    SCOPED_TRACE(entry.position);
    const float d = std::fabs(entry.position);
    if (d > 1.5f || d <= 0.5f) {
      EXPECT_EQ(entry.hit_id, -1);
    } else {
      EXPECT_EQ(entry.hit_id, entry.position < 0 ? kHitCardLeft : kHitCardRight);
    }
  }
}

TEST(PageDots, FiveCardsWithTheThirdCurrent) {
  const std::vector<PageDot> dots = PageDots(5, 2);
  ASSERT_EQ(dots.size(), 5u);
  const float lefts[] = {300, 312, 324, 348, 360};
  for (int j = 0; j < 5; ++j) {
    SCOPED_TRACE(j);
    const bool current = j == 2;
    EXPECT_EQ(dots[j].current, current);
    ExpectRect(dots[j].bar, lefts[j], 430, current ? 20 : 8, 2.5f);
    ExpectRect(dots[j].hit, lefts[j] - 2, 424, current ? 24 : 12, 14);
    EXPECT_EQ(dots[j].hit_id, 30 + j);
  }
}

TEST(PageDots, OneCardAndTwelveCards) {
  const std::vector<PageDot> one = PageDots(1, 0);
  ASSERT_EQ(one.size(), 1u);
  ExpectRect(one[0].bar, 324, 430, 20, 2.5f);  // centred on x 336
  const std::vector<PageDot> twelve = PageDots(12, 11);
  ASSERT_EQ(twelve.size(), 12u);
  EXPECT_EQ(twelve.back().hit_id, 41);
  EXPECT_NEAR(twelve.front().bar.x, 258, 1e-3);
  EXPECT_NEAR(twelve.back().bar.x, 390, 1e-3);
}

struct CropCase {
  const char* name;
  float iw, ih, bw, bh;
  CardRect source;
};

TEST(PictureSourceRect, CropsToTheBoxProportions) {
  const CropCase cases[] = {
      {"same proportions", 432, 224, 216, 112, {0, 0, 432, 224}},
      {"wider picture: sides cut, centred", 300, 100, 192, 112, {64.2857f, 0, 171.4286f, 100}},
      {"taller picture: bottom cut, top kept", 100, 300, 192, 112, {0, 0, 100, 58.3333f}},
      // 432 x 70 / 126 = 240 rows would exceed 224: 224 high, 403.2 wide.
      {"news picture in the small box", 432, 224, 126, 70, {14.4f, 0, 403.2f, 224}},
      {"news picture in the detail box", 432, 224, 508, 150, {0, 0, 432, 127.5591f}},
      {"no picture size", 0, 10, 192, 112, {0, 0, 0, 0}},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CardRect s = PictureSourceRect(c.iw, c.ih, c.bw, c.bh);
    ExpectRect(s, c.source.x, c.source.y, c.source.w, c.source.h);
  }
}

TEST(WithOpacity, ScalesAlphaOnlyAndTruncates) {
  EXPECT_EQ(WithOpacity(Rgba(10, 20, 30, 255), 1), Rgba(10, 20, 30, 255));
  EXPECT_EQ(WithOpacity(Rgba(10, 20, 30, 255), 0.5f), Rgba(10, 20, 30, 127));
  EXPECT_EQ(WithOpacity(Rgba(10, 20, 30, 200), 0.999f), Rgba(10, 20, 30, 199));
  EXPECT_EQ(WithOpacity(Rgba(10, 20, 30, 255), 0), Rgba(10, 20, 30, 0));
}

}  // namespace
