#include "render/news_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CardRect kFarLeft{-60, 150, 150, 246};
constexpr CardRect kLeft{66, 140, 150, 246};
constexpr CardRect kCentre{228, 112, 216, 302};
constexpr CardRect kRight{458, 140, 150, 246};
constexpr CardRect kFarRight{584, 150, 150, 246};

CardRect Lerp(const CardRect& a, const CardRect& b, float t) {
  return CardRect{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.w + (b.w - a.w) * t,
                  a.h + (b.h - a.h) * t};
}

// Mathematical modulo for the wrap of card indices around the carousel.
int WrapIndex(int index, int count) { return ((index % count) + count) % count; }

}  // namespace

CardRect CardSlotRect(float p) {
  if (p <= -1) return Lerp(kLeft, kFarLeft, std::min(-1 - p, 1.0f));
  if (p <= 0) return Lerp(kCentre, kLeft, -p);
  if (p <= 1) return Lerp(kCentre, kRight, p);
  return Lerp(kRight, kFarRight, std::min(p - 1, 1.0f));
}

SlideProgress SlideProgressAt(int32_t slide_direction, double slide_start, double now) {
  SlideProgress progress;
  if (slide_direction == 0) return progress;
  const double u = (now - slide_start) / kSlideSeconds;
  // A start in the future cannot happen with a monotonic clock; holding it at
  // the slide's beginning keeps the cards on their slots if it ever does.
  const double s = std::clamp(u, 0.0, 1.0);
  progress.eased = static_cast<float>(1 - (1 - s) * (1 - s));
  progress.finished = u >= 1;
  if (progress.finished) progress.eased = 1;
  return progress;
}

std::vector<CarouselEntry> CarouselEntries(int n, int32_t current_card, float offset,
                                           bool sliding) {
  std::vector<CarouselEntry> entries;
  if (n <= 0) return entries;
  const int reach = n >= 3 ? 2 : 1;
  for (int i = -reach; i <= reach; ++i) {
    CarouselEntry e;
    e.card = WrapIndex(current_card + i, n);
    e.position = static_cast<float>(i) + offset;
    entries.push_back(e);
  }
  // Outer cards first, so the centre card is painted last, on top.
  std::stable_sort(entries.begin(), entries.end(), [](const CarouselEntry& a, const CarouselEntry& b) {
    return std::fabs(a.position) > std::fabs(b.position);
  });

  std::vector<CarouselEntry> kept;
  for (CarouselEntry& e : entries) {
    const float distance = std::fabs(e.position);
    // One card never leaves the centre; two cards would otherwise show the
    // same card twice on one side during a slide.
    if (n == 1 && e.position != 0) continue;
    if (n == 2 && distance > 1.01f) continue;
    e.rect = CardSlotRect(e.position);
    e.opacity = distance <= 1 ? 1.0f : std::max(2 - distance, 0.0f);
    e.featured = e.rect.w > kFeaturedMinWidth;
    if (!sliding && distance <= 1.5f) {
      if (e.position < -0.5f) e.hit_id = kHitCardLeft;
      if (e.position > 0.5f) e.hit_id = kHitCardRight;
    }
    kept.push_back(e);
  }
  return kept;
}

std::vector<PageDot> PageDots(int n, int32_t c) {
  std::vector<PageDot> dots;
  for (int j = 0; j < n; ++j) {
    PageDot dot;
    dot.current = j == c;
    float x = 336.0f - (12.0f * n + 12.0f) / 2 + 12.0f * j;
    if (j > c) x += 12;
    const float width = dot.current ? 20.0f : 8.0f;
    dot.bar = CardRect{x, 430, width, 2.5f};
    dot.hit = CardRect{x - 2, 424, dot.current ? 24.0f : 12.0f, 14};
    dot.hit_id = kHitFirstDot + j;
    dots.push_back(dot);
  }
  return dots;
}

CardRect PictureSourceRect(float iw, float ih, float box_w, float box_h) {
  CardRect source;
  if (iw <= 0 || ih <= 0 || box_w <= 0 || box_h <= 0) return source;
  const float height_for_full_width = iw * box_h / box_w;
  if (height_for_full_width > ih) {
    source.h = ih;
    source.w = ih * box_w / box_h;
  } else {
    source.w = iw;
    source.h = height_for_full_width;
  }
  source.x = (iw - source.w) / 2;
  source.y = 0;
  return source;
}

Argb WithOpacity(Argb colour, float opacity) {
  const float scaled = static_cast<float>(colour >> 24) * std::clamp(opacity, 0.0f, 1.0f);
  return (colour & 0x00FFFFFFu) | (static_cast<Argb>(scaled) << 24);
}
