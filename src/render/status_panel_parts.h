#pragma once
// The pieces PaintStatusPanel draws, one file each: the text line, the
// progress track, the buttons on the right.
#include <cstdint>

#include "render/gdiplus_api.h"
#include "render/painter_inputs.h"

// Track, fill, highlight band and connecting sweep for the shown progress.
void PaintProgressTrack(Gdiplus::Graphics& g, float shown, int32_t phase, double elapsed);

// Repair icon, language chooser and options gear with their regions
// kHitRepair, kHitLanguage and kHitOptions, from their record alone.
void PaintStripControls(Gdiplus::Graphics& g, const StripControlsInput& input);

// The play button with its glow and region kHitPlay, from its record alone.
void PaintPlayButton(Gdiplus::Graphics& g, const PlayButtonInput& input);

// Their records from the shared state; the glow enters as the alphas of its
// layers.
StripControlsInput StripControlsInputNow(bool running);
PlayButtonInput PlayButtonInputNow(bool enabled, double elapsed);
