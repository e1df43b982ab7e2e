/*
 * Checks the rules that turn pointer and keyboard input into actions, as functions of plain
 * values, so no window is needed. Region ids and open-layer indexes use -1 for none, which makes 0
 * a real index. Each test calls one rule and prints the inputs or the failing line when a result
 * differs.
 */
#include <gtest/gtest.h>

#include "render/hit_ids.h"
#include "window/input_rules.h"

namespace {

// Equal ids come back as the click, even -1 for the empty background. Unequal ids give kNoClick,
// or -1 while a list or menu is open, so that the layer closes without either region being
// triggered.
TEST(ClickOnRelease, OnlyPressAndReleaseOverOneRegionClick) {
  struct Case {
    int pressed, released;
    bool list_or_menu_open;
    int expected;
  } cases[] = {
      {53, 53, false, 53},       // play button pressed and released
      {-1, -1, false, -1},       // empty background both times is a click on nothing
      {53, 21, false, kNoClick}, // pressed on play, released on close: nothing
      {53, -1, false, kNoClick},
      {-1, 53, false, kNoClick},
      {53, 21, true, -1},        // with a list or the menu open, it still closes
      {300, 61, true, -1},
      {61, 61, true, 61},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClickOnRelease(c.pressed, c.released, c.list_or_menu_open), c.expected)
        << c.pressed << " " << c.released << " " << c.list_or_menu_open;
}

// The rows with detail 0 fail if an open detail is tested for being nonzero instead of for
// differing from -1.
TEST(EscapeTarget, ClosesTheFirstOpenLayerOfTheFixedOrder) {
  struct Case {
    int dropdown, detail;
    bool options, menu;
    EscapeCloses expected;
  } cases[] = {
      {76, 0, true, true, EscapeCloses::kDropdown},
      {-1, 0, true, true, EscapeCloses::kDetail},      // detail before options and menu
      {-1, 0, false, true, EscapeCloses::kDetail},
      {-1, -1, true, true, EscapeCloses::kOptions},
      {-1, -1, false, true, EscapeCloses::kLanguageMenu},
      {-1, -1, false, false, EscapeCloses::kNothing},
      {72, -1, true, false, EscapeCloses::kDropdown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EscapeTarget(c.dropdown, c.detail, c.options, c.menu), c.expected)
        << c.dropdown << " " << c.detail << " " << c.options << " " << c.menu;
}

TEST(DragsWindow, TopStripWithoutRegionOrLayer) {
  EXPECT_TRUE(DragsWindow(0, -1, false, false, -1));
  // 65 is the last row that drags and 66 the first that does not.
  EXPECT_TRUE(DragsWindow(65, -1, false, false, -1));
  EXPECT_FALSE(DragsWindow(66, -1, false, false, -1));  // below the separator line
  EXPECT_FALSE(DragsWindow(30, 21, false, false, -1));  // over the close button
  // Height 30 lies inside the strip, so here and in the next three checks the one changed argument
  // alone must refuse the drag.
  EXPECT_FALSE(DragsWindow(30, -1, true, false, -1));
  EXPECT_FALSE(DragsWindow(30, -1, false, true, -1));
  EXPECT_FALSE(DragsWindow(30, -1, false, false, 0));
  EXPECT_FALSE(DragsWindow(30, 300, false, false, -1));
}

TEST(WrapCardIndex, WrapsAtBothEnds) {
  // Stepping back from 0 of 3 must give 2. In C++ -1 % 3 is -1, so a bare remainder would leave
  // the range.
  struct Case {
    int current, direction, count, expected;
  } cases[] = {{0, -1, 3, 2}, {2, 1, 3, 0}, {1, 1, 3, 2}, {1, -1, 2, 0}, {0, -1, 2, 1}, {11, 1, 12, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(WrapCardIndex(c.current, c.direction, c.count), c.expected) << c.current << " " << c.direction;
}

TEST(HoldsCarousel, NewsCardsAndReadMoreOnly) {
  for (int id : {kHitCardLeft, kHitCardRight, kHitReadMore, kHitFeaturedCard})
    EXPECT_TRUE(HoldsCarousel(id)) << id;
  // The id right after kHitFeaturedCard guards against a range check that reaches one too far.
  for (int id : {-1, kHitClose, kHitFeaturedCard + 1, kHitFirstDot, kHitPlay, kModalBlocker})
    EXPECT_FALSE(HoldsCarousel(id)) << id;
}

}  // namespace
