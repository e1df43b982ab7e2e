#pragma once
// The decisions of the window's mouse and keyboard rules, as functions of
// the few values they depend on. No platform headers: they build natively.
#include <cstdint>

// Returned by ClickOnRelease when the release completes no click.
inline constexpr int32_t kNoClick = -2;

// A press and a release over the same region (both -1 included) is a click
// on it. Over different regions nothing happens, except that an open
// dropdown list or language menu still gets a click on -1, which closes it.
int32_t ClickOnRelease(int32_t pressed_id, int32_t released_id, bool list_or_menu_open);

// Which layer one Escape closes: only the first open one of this order.
enum class EscapeCloses { kNothing, kDropdown, kDetail, kOptions, kLanguageMenu };
EscapeCloses EscapeTarget(int32_t open_dropdown, int32_t detail_card, bool options_open,
                          bool language_menu_open);

// The top strip (y < 66) moves the window only where no region is hit and
// while no layer is open.
bool DragsWindow(int y, int32_t hit_id, bool options_open, bool language_menu_open, int32_t detail_card);

// The card index after one step of the carousel, wrapping at both ends.
int32_t WrapCardIndex(int32_t current, int32_t direction, int32_t card_count);

// Ids under which the mouse holds the carousel still: the side cards, the
// read-more button and the centre card.
bool HoldsCarousel(int32_t hover_id);
