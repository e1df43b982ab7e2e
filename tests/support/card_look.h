#pragma once
// The look the carousel gives its cards, taken from the interface's state as
// it is now, for tests and benchmarks that paint a card on its own.
#include "core/languages.h"
#include "render/hit_ids.h"
#include "render/news_card.h"
#include "window/ui_state.h"

inline CardLook CardLookNow() {
  return CardLook{current_language.load(), ui.hover_id == kHitReadMore};
}
