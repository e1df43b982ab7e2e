#pragma once
// The carousel painter. Frame composition paints it from its record, through
// the kept picture at rest.
#include <optional>

#include "render/gdiplus_api.h"
#include "render/painter_inputs.h"

// The record when it may be kept and compared: at rest, with cards to show.
std::optional<NewsCarouselInput> Resting(const NewsCarouselInput& input);

// The cards of the news list and the page dots from the record alone.
void PaintNewsCarousel(Gdiplus::Graphics& g, const NewsCarouselInput& input);

// At rest, the pictures the automatic advance's slide will show that the
// cards at rest do not, painted ahead so that its frames only draw them: at
// most one a call; true when it painted one. The carousel itself paints only
// the cards it shows (a step the other way paints what it lacks as it goes),
// so the first frame waits for no card it does not show.
bool PrepareCarouselAhead(const NewsCarouselInput& input);

// What drawing the cards this record shows needs, made without drawing
// anything: their news pictures decoded (NewsPicture), and their card
// pictures painted. Start-up runs them on threads of their own before the
// first frame, while the interface thread draws nothing; the second needs
// the fonts, and the first done.
void DecodeShownNewsPictures(const NewsCarouselInput& input);
void PrepareShownCardPictures(const NewsCarouselInput& input);
