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
