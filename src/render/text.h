#pragma once
// Single-line labels and wrapped paragraphs.
#include <string>

#include "render/gdiplus_api.h"
#include "render/palette.h"

// Where x sits on a label: its left edge, its centre or its right edge. Any
// value besides 0 and 1 anchors right.
enum TextAlign : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

// Draws one line vertically centred on y. A maximum width of 0 or less means
// a 2000-pixel box; longer text is cut at the box and ends with an ellipsis.
// Returns the drawn width: the measured width (trailing spaces counted), at
// most the box width; 0 for an empty text.
float DrawLabel(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font, Argb colour,
                float x, float y, int align, float max_width);

// Width of the text's bounding box; trailing spaces not counted.
float MeasureLabel(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font);

// Wraps at word boundaries from the box's top-left; what does not fit is cut
// after the last whole word with an ellipsis.
void DrawWrappedText(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font,
                     Argb colour, float x, float y, float w, float h);
