#pragma once
// The carousel painter with its clock given. PaintNewsCarousel (declared with
// the other painters) is this at NowSeconds().
#include "render/gdiplus_api.h"

// The carousel as it looks at `now`, in NowSeconds() seconds, so that any
// point of a slide can be drawn. Ends a slide that has run its course.
void PaintNewsCarouselAt(Gdiplus::Graphics& g, double now);
