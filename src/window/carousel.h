#pragma once
// Moving the news carousel by one card: the arrow keys, the side cards and
// the automatic advance. The slide runs in the frame record (window/frame_state.h).

// Starts a slide one card left (-1) or right (+1), unless there are fewer
// than two cards or a slide is still running (then the step is lost).
void StepCarousel(int direction);

// The same with the card count and the time given.
void StepCarouselWith(int direction, int card_count, double now);

inline constexpr double kAutoAdvanceSeconds = 9.0;

// Whether the timer tick should advance the carousel now: no slide running,
// two cards or more, neither the options panel nor the detail view open,
// more than 9 s since the last move, and the mouse not resting on the news.
bool AutoAdvanceDue(int card_count, double now);

// After the news were read again: the centre card goes back to the first when
// the list no longer has it, and a detail view of a card no longer listed
// closes, since it would be drawn as nothing yet still hold Enter, the window
// drag and the automatic advance.
void FitCarouselToNews(int card_count);
