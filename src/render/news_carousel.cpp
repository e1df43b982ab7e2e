// The carousel of news cards in the middle of the window and its page dots.
// A slide (started by StepCarousel or a dot) glides the cards between the
// fixed slots for 0.32 s; the window resolves it into the record's offset
// and ends it once it has run its time.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "content/news.h"
#include "core/languages.h"
#include "render/hit_regions.h"
#include "render/news_card.h"
#include "render/news_card_pictures.h"
#include "render/news_carousel.h"
#include "render/news_layout.h"
#include "render/news_pictures.h"
#include "render/painters.h"
#include "render/palette.h"
#include "render/shapes.h"

using namespace Gdiplus;

namespace {

constexpr Argb kOtherDot = Rgba(110, 90, 70, 255);

void PaintPageDots(Graphics& g, int card_count, int current_card) {
  for (const PageDot& dot : PageDots(card_count, current_card)) {
    FillRoundedRect(g, dot.current ? Palette::Gold : kOtherDot, dot.bar.x, dot.bar.y, dot.bar.w,
                    dot.bar.h, 1);
    AddHitRegion(dot.hit.x, dot.hit.y, dot.hit.w, dot.hit.h, dot.hit_id);
  }
}

// The layouts a card takes between its position now and its resting
// position at the end of the slide, and whether it is seen at all.
void PrepareSlidePicture(const std::vector<CarouselEntry>& entries, float offset,
                         const CardLook& look) {
  for (const CarouselEntry& e : entries) {
    const float now = std::fabs(e.position);
    // Every entry glides straight to the slot it rests in, its position less the offset.
    const float end = std::fabs(e.position - offset);
    const float nearest = std::min(now, end);
    const float farthest = std::max(now, end);
    if (nearest >= 1.98f) continue;  // never visible
    if (nearest < 0.5f && PrepareNewsCardPicture(e.card, true, look)) return;
    if (farthest >= 0.5f && PrepareNewsCardPicture(e.card, false, look)) return;
  }
}

}  // namespace

void PaintNewsCarousel(Graphics& g, const NewsCarouselInput& input) {
  const int n = NewsCardCount();
  if (n == 0) return;
  const float offset = input.slide_offset;
  const bool sliding = input.slide_direction != 0;
  const CardLook look{input.language, input.read_more_hovered};
  const std::vector<CarouselEntry> entries =
      CarouselEntries(n, input.current_card, offset, sliding);
  bool painted_a_picture = false;
  for (const CarouselEntry& e : entries) {
    if (e.opacity <= 0.02f) continue;  // drawn as nothing, and no region
    painted_a_picture |= DrawNewsCardPicture(g, e.card, e.rect, e.opacity, e.featured, look);
    if (e.featured) {
      RegisterFeaturedCardRegions(e.rect);
    } else if (e.hit_id != -1) {
      AddHitRegion(e.rect.x, e.rect.y, e.rect.w, e.rect.h, e.hit_id);
    }
  }
  // One picture the rest of the slide will need, painted ahead in a frame
  // that painted none, so that no frame of the slide paints more than one.
  if (sliding && !painted_a_picture) PrepareSlidePicture(entries, offset, look);
  PaintPageDots(g, n, input.current_card);
}

namespace {

// The cards the record shows (drawn as something).
std::vector<CarouselEntry> ShownEntries(const NewsCarouselInput& input) {
  std::vector<CarouselEntry> shown;
  const int n = NewsCardCount();
  if (n == 0) return shown;
  for (const CarouselEntry& e :
       CarouselEntries(n, input.current_card, input.slide_offset, input.slide_direction != 0))
    if (e.opacity > 0.02f) shown.push_back(e);
  return shown;
}

}  // namespace

void DecodeShownNewsPictures(const NewsCarouselInput& input) {
  for (const CarouselEntry& e : ShownEntries(input)) NewsPicture(e.card);
}

void PrepareShownCardPictures(const NewsCarouselInput& input) {
  const CardLook look{input.language, input.read_more_hovered};
  for (const CarouselEntry& e : ShownEntries(input)) PrepareNewsCardPicture(e.card, e.featured, look);
}

bool PrepareCarouselAhead(const NewsCarouselInput& input) {
  const int n = NewsCardCount();
  if (input.slide_direction != 0 || n < 2) return false;
  const CardLook look{input.language, input.read_more_hovered};
  const int c = input.current_card;
  return PrepareNewsCardPicture((c + 1) % n, true, look) || PrepareNewsCardPicture(c, false, look) ||
         PrepareNewsCardPicture((c + 2) % n, false, look);
}

std::optional<NewsCarouselInput> Resting(const NewsCarouselInput& input) {
  if (input.slide_direction != 0 || NewsCardCount() == 0) return std::nullopt;
  return input;
}
