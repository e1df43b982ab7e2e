// The carousel of news cards in the middle of the window and its page dots.
// A slide (started by StepCarousel or a dot) glides the cards between the
// fixed slots for 0.32 s; the first frame painted after that ends it.
#include "content/news.h"
#include "core/languages.h"
#include "render/hit_regions.h"
#include "render/news_card.h"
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

}  // namespace

void PaintNewsCarouselAt(Graphics& g, double now) {
  const int n = NewsCardCount();
  if (n == 0) return;
  const SlideProgress progress = SlideProgressAt(ui.slide_direction, ui.slide_start, now);
  if (progress.finished) ui.slide_direction = 0;
  const float offset = static_cast<float>(ui.slide_direction) * (1 - progress.eased);
  for (const CarouselEntry& e : CarouselEntries(n, ui.current_card, offset, ui.slide_direction != 0))
    PaintNewsCard(g, news_list[e.card], e.rect, e.opacity, e.featured, e.hit_id);
  PaintPageDots(g, n);
}

std::wstring NewsCarouselLook() {
  // In flight every frame differs; a slide due to end is painted once more.
  if (ui.slide_direction != 0 || NewsCardCount() == 0) return std::wstring();
  return L"news " + std::to_wstring(news_list_version) + L" card " + std::to_wstring(ui.current_card) +
         L" lang " + std::to_wstring(current_language.load()) + L" read-more " +
         (ui.hover_id == kHitReadMore ? L"1" : L"0");
}

void PaintNewsCarousel(Graphics& g) { PaintNewsCarouselAt(g, NowSeconds()); }
