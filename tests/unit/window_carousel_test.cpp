/*
 * Checks the carousel's manual step and its automatic advance. Both work on the shared ui state
 * and take the card count and the time in seconds as arguments, so no test has to wait for a real
 * clock. UiScope resets ui before and after each test, which keeps one test's slide or hover out
 * of the next.
 */
#include <gtest/gtest.h>

#include "window/carousel.h"
#include "window/ui_state.h"

namespace {

struct UiScope {
  UiScope() { ui = UiState{}; }
  ~UiScope() { ui = UiState{}; }
};

TEST(StepCarousel, StartsASlideAndWraps) {
  UiScope scope;
  // From card 0 of 3, a step of -1 wraps round to card 2.
  StepCarouselWith(-1, 3, 100.0);
  EXPECT_EQ(ui.current_card, 2);
  EXPECT_EQ(ui.slide_direction, -1);
  EXPECT_EQ(ui.slide_start, 100.0);
  EXPECT_EQ(ui.last_card_change, 100.0);
}

TEST(StepCarousel, IsRefusedDuringASlideAndWithFewerThanTwoCards) {
  UiScope scope;
  StepCarouselWith(+1, 2, 10.0);
  StepCarouselWith(+1, 2, 10.1);  // the first slide still runs: this step is lost
  EXPECT_EQ(ui.current_card, 1);
  EXPECT_EQ(ui.slide_start, 10.0);
  ui.slide_direction = 0;  // the news painter ends the slide
  // With the direction back at 0 the step counts: from card 1 of 2, +1 wraps to card 0.
  StepCarouselWith(+1, 2, 10.5);
  EXPECT_EQ(ui.current_card, 0);

  ui = UiState{};
  for (int count : {0, 1}) {
    StepCarouselWith(+1, count, 10.0);
    EXPECT_EQ(ui.current_card, 0);
    EXPECT_EQ(ui.slide_direction, 0);
  }
}

TEST(AutoAdvanceDue, AfterNineSecondsUnlessHeldOrCovered) {
  UiScope scope;
  ui.last_card_change = 100.0;
  EXPECT_FALSE(AutoAdvanceDue(3, 109.0));  // more than 9 s, not exactly 9
  EXPECT_TRUE(AutoAdvanceDue(3, 109.01));
  EXPECT_FALSE(AutoAdvanceDue(1, 120.0));
  struct Change {
    void (*apply)();
    const char* what;
  } changes[] = {
      {[] { ui.slide_direction = 1; }, "slide running"},
      {[] { ui.options_open = true; }, "options open"},
      {[] { ui.detail_card = 0; }, "detail open"},
      {[] { ui.hover_id = 22; }, "mouse on a side card"},
      {[] { ui.hover_id = 24; }, "mouse on read more"},
  };
  // Three cards and 20 seconds would make the advance due, so the one changed field alone explains
  // the refusal. The reset keeps changes from adding up.
  for (const Change& change : changes) {
    ui = UiState{};
    ui.last_card_change = 100.0;
    change.apply();
    EXPECT_FALSE(AutoAdvanceDue(3, 120.0)) << change.what;
  }
  ui = UiState{};
  ui.last_card_change = 100.0;
  ui.language_menu_open = true;  // the language menu does not hold the carousel
  ui.hover_id = 53;
  EXPECT_TRUE(AutoAdvanceDue(3, 120.0));
}

}  // namespace
