/*
 * Pure decisions from ids and layer flags, which the caller carries out; -1 means no region or no
 * dropdown.
 */
#include "window/input_rules.h"

#include "render/hit_ids.h"

int32_t ClickOnRelease(int32_t pressed_id, int32_t released_id, bool list_or_menu_open) {
  if (released_id == pressed_id) return released_id;
  return list_or_menu_open ? -1 : kNoClick;
}

EscapeCloses EscapeTarget(int32_t open_dropdown, int32_t detail_card, bool options_open,
                          bool language_menu_open) {
  // Tested before the options panel, so Escape closes the list and keeps the panel.
  if (open_dropdown != -1) return EscapeCloses::kDropdown;
  if (detail_card >= 0) return EscapeCloses::kDetail;
  if (options_open) return EscapeCloses::kOptions;
  if (language_menu_open) return EscapeCloses::kLanguageMenu;
  return EscapeCloses::kNothing;
}

bool DragsWindow(int y, int32_t hit_id, bool options_open, bool language_menu_open, int32_t detail_card) {
  return y < 66 && !options_open && !language_menu_open && detail_card < 0 && hit_id == -1;
}

// With 5 cards, left from 0 gives -1, then 4; right from 4 gives 5, then 0. Needs card_count above
// 0.
int32_t WrapCardIndex(int32_t current, int32_t direction, int32_t card_count) {
  // C++ % keeps the dividend's sign; adding the count once brings it back.
  return (card_count + (current + direction) % card_count) % card_count;
}

// Relies on the read-more id lying between these two.
bool HoldsCarousel(int32_t hover_id) { return hover_id >= kHitCardLeft && hover_id <= kHitFeaturedCard; }
