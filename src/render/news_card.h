#pragma once
// One news card as the carousel draws it, small (a side card) or featured
// (the centre card), and the pieces the detail view shares with it.
#include <cstdint>
#include <string>

#include "content/news.h"
#include "render/gdiplus_api.h"
#include "render/news_layout.h"

// What a card's drawing depends on besides the card and its picture.
struct CardLook {
  int32_t language = 0;        // of the tag, the caption and the read-more label
  bool read_more_lit = false;  // a featured card's button is under the mouse
  bool operator==(const CardLook&) const = default;
};

// Draws the card and its picture (null: none; see render/news_pictures.h)
// into `rect` with every colour at `opacity`; nothing at all at 0.02 or less.
// A small card registers `hit_id` over its whole rectangle unless it is -1; a
// featured card always registers the read-more button (kHitReadMore) and the
// body above it (kHitFeaturedCard), whatever `hit_id` says.
void PaintNewsCard(Gdiplus::Graphics& g, const NewsCard& card, Gdiplus::Bitmap* picture,
                   const CardRect& rect, float opacity, bool featured, int32_t hit_id,
                   const CardLook& look);

// PaintNewsCard in two layers, the same pixels painted one after the other:
// the back (shadow, frame and parchment), which is the same for every card
// of a size, and the front (everything else), over it.
void PaintNewsCardBack(Gdiplus::Graphics& g, const CardRect& rect, float opacity);
void PaintNewsCardFront(Gdiplus::Graphics& g, const NewsCard& card, Gdiplus::Bitmap* picture,
                        const CardRect& rect, float opacity, bool featured, int32_t hit_id,
                        const CardLook& look);

// The regions a featured card at `rect` registers: the read-more button (24),
// then the body above it (25).
void RegisterFeaturedCardRegions(const CardRect& rect);

// The picture cropped to the box's proportions and scaled into it, drawn
// through a colour matrix that scales its alpha by `opacity`. No picture:
// nothing drawn.
void DrawNewsPicture(Gdiplus::Graphics& g, Gdiplus::Bitmap* picture, const CardRect& box,
                     float opacity);

// The header label of a small card: "NOTAS" in `language`, any other tag as
// written (an empty tag shows nothing).
std::wstring NewsTagLabel(int32_t language, const std::wstring& tag);

// The caption over a featured card's picture: the localized "NOTAS" for an
// empty or "NOTAS" tag, else the tag; every character after the first in
// lower case ("NOTAS" becomes "Notas").
std::wstring NewsCaptionText(int32_t language, const std::wstring& tag);
