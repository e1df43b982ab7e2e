#pragma once
// The pieces PaintStatusPanel draws, one file each: the text line, the
// progress track, the buttons on the right.
#include <cstdint>
#include <string>

#include "render/gdiplus_api.h"

// Track, fill, highlight band and connecting sweep for the shown progress.
void PaintProgressTrack(Gdiplus::Graphics& g, float shown, int32_t phase, double elapsed);

// Repair icon, language chooser and options gear with their regions 50 to
// 52; `running` shows the repair icon disabled.
void PaintStripControls(Gdiplus::Graphics& g, bool running);

// The play button with its glow and region 53.
void PaintPlayButton(Gdiplus::Graphics& g, bool enabled, double elapsed);

// Everything the controls' and the play button's pictures depend on, written
// out (frame_snapshots.h): the glow enters as the alphas of its layers.
std::wstring StripControlsLook(bool running);
std::wstring PlayButtonLook(bool enabled, double elapsed);
