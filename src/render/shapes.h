#pragma once
// Rounded rectangles, the shape of every panel, card and button.
#include "render/gdiplus_api.h"
#include "render/palette.h"

// Appends one closed figure of four 90-degree arcs to the path.
void AddRoundedRect(Gdiplus::GraphicsPath& path, float x, float y, float w, float h, float radius);
void FillRoundedRect(Gdiplus::Graphics& g, Argb colour, float x, float y, float w, float h, float radius);
void StrokeRoundedRect(Gdiplus::Graphics& g, Argb colour, float x, float y, float w, float h,
                       float radius, float pen_width);
