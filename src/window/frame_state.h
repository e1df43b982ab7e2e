#pragma once
// The window's side of a frame: once per tick it moves the animations on to
// the tick's one moment, then builds the record the painters draw from
// (render/painter_inputs.h). Interface thread only.
#include "render/painter_inputs.h"

// Moves on what the window's state says about time: the carousel's
// automatic advance, the end of a slide that has run its time, the eased
// bar's step and the download speed's sample.
void AdvanceFrameState(double now);

// Ends a slide that has run its time at `now` (part of AdvanceFrameState).
void EndFinishedSlide(double now);

// The frame as the state stands, at `now` (NowSeconds() seconds): changes
// nothing, so the same state and moment always give the same record.
FrameRecord FrameRecordAt(double now);
