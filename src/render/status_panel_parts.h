#pragma once
// The pieces PaintStatusPanel draws, one file each: the text line, the
// progress track, the buttons on the right.
#include "render/gdiplus_api.h"
#include "render/painter_inputs.h"

// Track, fill, highlight band and connecting sweep from the track's record.
void PaintProgressTrack(Gdiplus::Graphics& g, const ProgressTrackInput& input);

// Repair icon, language chooser and options gear with their regions
// kHitRepair, kHitLanguage and kHitOptions, from their record alone.
void PaintStripControls(Gdiplus::Graphics& g, const StripControlsInput& input);

// The play button with its glow and region kHitPlay, from its record alone.
void PaintPlayButton(Gdiplus::Graphics& g, const PlayButtonInput& input);
