// The carousel of news cards in the middle of the window and its page dots.
// A slide (started by StepCarousel or a dot) glides the cards between the
// fixed slots for 0.32 s; the first frame painted after that ends it.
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
#include "render/painters.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "window/ui_state.h"

using namespace Gdiplus;

namespace {

constexpr Argb kOtherDot = Rgba(110, 90, 70, 255);

void PaintPageDots(Graphics& g, int card_count) {
  for (const PageDot& dot : PageDots(card_count, ui.current_card)) {
    FillRoundedRect(g, dot.current ? Palette::Gold : kOtherDot, dot.bar.x, dot.bar.y, dot.bar.w,
                    dot.bar.h, 1);
    AddHitRegion(dot.hit.x, dot.hit.y, dot.hit.w, dot.hit.h, dot.hit_id);
  }
}

// The layouts a card takes between its position now and its resting
// position at the end of the slide, and whether it is seen at all.
void PrepareSlidePicture(const std::vector<CarouselEntry>& entries, float offset) {
  for (const CarouselEntry& e : entries) {
    const float now = std::fabs(e.position);
    // Every entry glides straight to the slot it rests in, its position less the offset.
    const float end = std::fabs(e.position - offset);
    const float nearest = std::min(now, end);
    const float farthest = std::max(now, end);
    if (nearest >= 1.98f) continue;  // never visible
    if (nearest < 0.5f && PrepareNewsCardPicture(e.card, true)) return;
    if (farthest >= 0.5f && PrepareNewsCardPicture(e.card, false)) return;
  }
}

}  // namespace

void PaintNewsCarouselAt(Graphics& g, double now) {
  const int n = NewsCardCount();
  if (n == 0) return;
  const SlideProgress progress = SlideProgressAt(ui.slide_direction, ui.slide_start, now);
  if (progress.finished) ui.slide_direction = 0;
  const float offset = static_cast<float>(ui.slide_direction) * (1 - progress.eased);
  const bool sliding = ui.slide_direction != 0;
  const std::vector<CarouselEntry> entries = CarouselEntries(n, ui.current_card, offset, sliding);
  bool painted_a_picture = false;
  for (const CarouselEntry& e : entries) {
    if (e.opacity <= 0.02f) continue;  // drawn as nothing, and no region
    painted_a_picture |= DrawNewsCardPicture(g, e.card, e.rect, e.opacity, e.featured);
    if (e.featured) {
      RegisterFeaturedCardRegions(e.rect);
    } else if (e.hit_id != -1) {
      AddHitRegion(e.rect.x, e.rect.y, e.rect.w, e.rect.h, e.hit_id);
    }
  }
  // One picture the rest of the slide will need, painted ahead in a frame
  // that painted none, so that no frame of the slide paints more than one.
  if (sliding && !painted_a_picture) PrepareSlidePicture(entries, offset);
  // At rest, the pictures of the automatic advance's slide: its frames then
  // only draw them. (A step the other way paints what it lacks as it goes.)
  if (!sliding && n >= 2) {
    const int c = ui.current_card;
    PrepareNewsCardPicture((c + 1) % n, true);
    PrepareNewsCardPicture(c, false);
    PrepareNewsCardPicture((c + 2) % n, false);
  }
  PaintPageDots(g, n);
}

std::optional<NewsCarouselInput> NewsCarouselInputNow() {
  // In flight every frame differs; a slide due to end is painted once more.
  if (ui.slide_direction != 0 || NewsCardCount() == 0) return std::nullopt;
  return NewsCarouselInput{news_list_version, ui.current_card, current_language.load(),
                           ui.hover_id == kHitReadMore};
}

void PaintNewsCarousel(Graphics& g) { PaintNewsCarouselAt(g, NowSeconds()); }
