#pragma once
// Single-line labels and wrapped paragraphs. Both are fitted by the
// launcher itself (render/text_fit.h) and then drawn whole: what a player
// sees cut ends in "…", the same on every system.
#include <string>
#include <vector>

#include "render/gdiplus_api.h"
#include "render/palette.h"

// Where x sits on a label: its left edge, its centre or its right edge. Any
// value besides 0 and 1 anchors right.
enum TextAlign : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

// Draws one line vertically centred on y. A maximum width of 0 or less means
// a 2000-pixel box; longer text is cut at a character boundary and ends with
// "…". Returns the drawn width: the measured width (trailing spaces counted),
// at most the box width; 0 for an empty text.
float DrawLabel(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font, Argb colour,
                float x, float y, int align, float max_width);

// The width the fitting measures a one-line text by (trailing blanks
// counted), kept per font: what layouts that fit texts themselves use.
float TextWidth(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font);

// Width of the text's bounding box; trailing spaces not counted.
float MeasureLabel(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font);

// Wraps at word boundaries from the box's top-left and keeps the lines that
// fit the box whole; when text is left over, the last kept line is cut after
// its last whole word with "…".
void DrawWrappedText(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font,
                     Argb colour, float x, float y, float w, float h);

// Distance between the lines of a wrapped text in the font, in pixels.
float TextLineHeight(const Gdiplus::Font* font);

// Every label and paragraph as fitted, for tests that check what painters
// really show: the text given, the lines drawn and the box they had to stay
// in (for a label, its layout box). Null, the default, costs nothing.
struct FittedText {
  std::wstring source;
  std::vector<std::wstring> lines;
  float x = 0, y = 0, w = 0, h = 0;
  const Gdiplus::Font* font = nullptr;
};
using FittedTextObserver = void (*)(const FittedText&);
extern FittedTextObserver fitted_text_observer;

// Forgets the kept widths and line heights; also done by itself whenever
// the font cache's fonts go (FontGeneration).
void ClearTextMeasures();
