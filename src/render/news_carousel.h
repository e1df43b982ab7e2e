#pragma once
// The carousel painter, its record and its clock. Frame composition fills
// the record, paints from it (through the kept picture at rest) and then
// ends a slide that has run its time.
#include <optional>

#include "render/gdiplus_api.h"
#include "render/painter_inputs.h"

// The carousel's record at `now`, in NowSeconds() seconds, so that any point
// of a slide can be drawn; a slide past its time gives the record at rest.
NewsCarouselInput NewsCarouselInputAt(double now);

// The record when it may be kept and compared: at rest, with cards to show.
std::optional<NewsCarouselInput> Resting(const NewsCarouselInput& input);

// The cards of the news list and the page dots from the record alone.
void PaintNewsCarousel(Gdiplus::Graphics& g, const NewsCarouselInput& input);

// After a frame painted from `painted`: a slide it showed at rest is over.
void EndFinishedSlide(const NewsCarouselInput& painted);

// The three at `now`: the carousel as it looks then, its slide ended when due.
void PaintNewsCarouselAt(Gdiplus::Graphics& g, double now);
