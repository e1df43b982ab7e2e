#pragma once
// The pieces PaintStatusPanel draws, one file each: the text column, the
// progress track, the buttons on the right. Each draws where the strip's
// layout (render/status_layout.h) put it.
#include "render/gdiplus_api.h"
#include "render/painter_inputs.h"
#include "render/status_layout.h"

// The real fonts behind the layout's StatusFont values, and widths in them.
const Gdiplus::Font* StatusFontOf(StatusFont font);
StatusFonts StatusFontsIn(Gdiplus::Graphics& g);

// A laid-out label, drawn as the layout fitted it.
void DrawPlacedLabel(Gdiplus::Graphics& g, const PlacedLabel& label);

// Track, fill, highlight band and connecting sweep in the track's box.
void PaintProgressTrack(Gdiplus::Graphics& g, const ProgressTrackInput& input, const PlacedBox& track);

// The buttons left of the play button, with their regions, where `layout`
// puts them, and the hovered one's label.
void PaintStripButtons(Gdiplus::Graphics& g, const StripControlsInput& input, const StripButtonsLayout& layout);

// The play button with its glow and region kHitPlay, from its record alone.
void PaintPlayButton(Gdiplus::Graphics& g, const PlayButtonInput& input);
