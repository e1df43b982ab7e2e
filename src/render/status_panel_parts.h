#pragma once
// The pieces PaintStatusPanel draws, one file each: the text line, the
// progress track, the buttons on the right.
#include <cstdint>

#include "render/gdiplus_api.h"

// Track, fill, highlight band and connecting sweep for the shown progress.
void PaintProgressTrack(Gdiplus::Graphics& g, float shown, int32_t phase, double elapsed);

// Repair icon, language chooser, options gear and play button with their
// regions 50 to 53; `running` shows the repair icon and the play button disabled.
void PaintStripControls(Gdiplus::Graphics& g, int32_t phase, bool running, double elapsed);
