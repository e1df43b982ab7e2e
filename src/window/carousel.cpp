/*
 * Moves the carousel purely by writing ui: current_card jumps at once, while slide_direction stays
 * nonzero as the busy flag until EndFinishedSlide clears it.
 */
#include "window/carousel.h"

#include "content/news.h"
#include "window/input_rules.h"
#include "window/ui_state.h"

void StepCarousel(int direction) { StepCarouselWith(direction, NewsCardCount(), NowSeconds()); }

void StepCarouselWith(int direction, int card_count, double now) {
  if (card_count < 2 || ui.slide_direction != 0) return;
  ui.slide_direction = direction;
  ui.current_card = WrapCardIndex(ui.current_card, direction, card_count);
  ui.slide_start = now;
  // Restarts the 9 s wait, so a manual step also postpones the automatic one.
  ui.last_card_change = now;
}

bool AutoAdvanceDue(int card_count, double now) {
  return ui.slide_direction == 0 && card_count >= 2 && !ui.options_open && ui.detail_card < 0 &&
         now - ui.last_card_change > kAutoAdvanceSeconds && !HoldsCarousel(ui.hover_id);
}

void FitCarouselToNews(int card_count) {
  // An empty list leaves 0 here, so readers must still check the count.
  if (ui.current_card >= card_count) ui.current_card = 0;
  if (ui.detail_card >= card_count) ui.detail_card = -1;
}
