#include <gtest/gtest.h>

#include "render/hit_regions.h"

namespace {

struct RegionsScope {
  RegionsScope() { ClearHitRegions(); }
  ~RegionsScope() { ClearHitRegions(); }
};

TEST(HitTest, LaterRegionsCoverEarlierOnesAndEdgesAreHalfOpen) {
  RegionsScope scope;
  AddHitRegion(0, 0, 1000, 560, kModalBlocker);  // a modal layer's blocker ...
  AddHitRegion(590, 306, 180, 170, kModalBlocker);
  AddHitRegion(596, 314, 168, 24, 60);           // ... and its row above it
  AddHitRegion(596, 340, 168, 24, 61);
  struct Case {
    int x, y, id;
  } cases[] = {
      {596, 314, 60},   // top-left corner is inside
      {763, 337, 60},   // last pixel inside
      {764, 320, kModalBlocker},  // x + width is outside
      {600, 338, kModalBlocker},  // the 2-pixel gap between rows hits the blocker
      {600, 340, 61},
      {800, 500, kModalBlocker},  // the play button's place, under the blocker
      {1000, 10, -1},   // beyond the window
      {-1, 10, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(HitTest(c.x, c.y), c.id) << c.x << "," << c.y;
}

TEST(HitTest, EmptyListAndClearingHitNothing) {
  RegionsScope scope;
  EXPECT_EQ(HitTest(10, 10), -1);
  AddHitRegion(0, 0, 20, 20, 7);
  EXPECT_EQ(HitTest(10, 10), 7);
  ClearHitRegions();
  EXPECT_EQ(HitTest(10, 10), -1);
}

TEST(HitTest, FractionalRectanglesCompareAsFloats) {
  RegionsScope scope;
  AddHitRegion(10.5f, 10.5f, 2.0f, 2.0f, 3);  // covers [10.5, 12.5)
  EXPECT_EQ(HitTest(10, 11), -1);
  EXPECT_EQ(HitTest(11, 11), 3);
  EXPECT_EQ(HitTest(12, 12), 3);
  EXPECT_EQ(HitTest(13, 12), -1);
}

}  // namespace
