#pragma once
// Where the news carousel puts things: the five card slots, the slide's
// easing, which card sits where with what opacity and hit id, the page dots
// and the cropping of a picture into its box. Arithmetic only, no platform
// headers, so it is tested natively as well.
#include <cstdint>
#include <vector>

#include "render/hit_ids.h"
#include "render/palette.h"

struct CardRect {
  float x = 0, y = 0, w = 0, h = 0;
};

inline constexpr double kSlideSeconds = 0.32;
// Cards wider than this use the featured layout: |position| < 0.5.
inline constexpr float kFeaturedMinWidth = 183;

// The rectangle of a card at a carousel position: -1, 0, +1 are the left,
// centre and right slots, +-2 the far ones; between them each component is
// interpolated linearly, and beyond +-2 the far slots hold.
CardRect CardSlotRect(float position);

// How far a slide has run at `now`: eased progress e in 0..1 (fast start,
// soft end), and whether the slide has run its course (the painter then
// sets slide_direction back to 0 and draws the resting layout).
struct SlideProgress {
  float eased = 1;
  bool finished = false;
};
SlideProgress SlideProgressAt(int32_t slide_direction, double slide_start, double now);

// One card to paint: its index in the news list, where it is, how opaque,
// whether in the featured layout, and the side-card hit id (-1 for none).
struct CarouselEntry {
  int card = 0;
  float position = 0;
  CardRect rect;
  float opacity = 1;
  bool featured = false;
  int32_t hit_id = -1;
};

// The cards of one frame in painting order (outer ones first, the centre one
// last), for `card_count` cards around `current_card` with the slide offset
// direction * (1 - eased). `sliding` is whether a slide still runs this
// frame: side cards register no region then.
std::vector<CarouselEntry> CarouselEntries(int card_count, int32_t current_card, float offset,
                                           bool sliding);

// One page dot: its bar and its hit rectangle.
struct PageDot {
  CardRect bar;  // 2.5 high at y 430
  CardRect hit;
  bool current = false;
  int32_t hit_id = kHitFirstDot;
};
std::vector<PageDot> PageDots(int card_count, int32_t current_card);

// The part of a picture (width x height) shown in a box: the box's
// proportions, as wide or as high as the picture allows, centred
// horizontally and taken from the picture's top.
CardRect PictureSourceRect(float picture_width, float picture_height, float box_width,
                           float box_height);

// The colour with its alpha multiplied by the opacity, truncated.
Argb WithOpacity(Argb colour, float opacity);
