#pragma once
// Composition of one whole frame into an off-screen buffer, copied to the
// window in a single block so the window never shows a half-drawn frame.
// Interface thread only.
#include <windows.h>

#include "render/painter_inputs.h"

inline constexpr int kFrameWidth = 1000;
inline constexpr int kFrameHeight = 560;

// Created by the first PaintFrame, compatible with that device context, and
// reused by every later frame.
struct BackBuffer {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;            // 1000 x 560, holds the last frame
  HGDIOBJ previous_bitmap = nullptr;   // selected back before deletion
};

extern BackBuffer back_buffer;

inline constexpr RECT kWholeFrame{0, 0, kFrameWidth, kFrameHeight};

// Background, the painters in stacking order, each from its part of
// `record`, one copy to `target` at (0, 0). Also rebuilds the frame's hit
// regions. `shown` is the part of `target` the copy will show (a window's
// update rectangle): when it lies inside the play button's area and the rest
// of the record equals the frame last painted, only that area is composed
// and copied; the rest of the back buffer already holds those pixels. A
// record equal to the frame last painted, button and all, is not composed
// again: `shown` is copied from the back buffer, and its regions stand.
// Reads no clock and moves no state: the record says how everything stands.
void PaintFrame(HDC target, const FrameRecord& record, const RECT& shown = kWholeFrame);

// The whole frame into the back buffer and nothing copied anywhere: for a
// window not yet shown, whose first paint then only copies it (PaintFrame
// finds it composed). `target` is what the back buffer is made compatible
// with, as by PaintFrame.
void ComposeFrame(HDC target, const FrameRecord& record);

// The background alone into the back buffer, with its cached copy and kept
// picture made: the part of the first frame that needs no fonts, made while
// they are still on their way. The frame that follows finds them made.
void PrepareFrameBackground(HDC target);

// What of the frame on screen differs from the frame `record` would paint,
// by comparing it with the record last painted. False: nothing, it is the
// very picture last copied. True with `area`: that part of the window must be
// painted again; the whole frame when anything but the play button changed.
bool FrameAreaToRepaint(RECT& area, const FrameRecord& record);
bool FrameUnchangedSincePainted(const FrameRecord& record);

// Shutdown: the memory context gets its first bitmap back, then both go, and
// the cached background, the kept areas (frame_snapshots.h) and the news
// cards' pictures with them.
// Must run before GDI+ shuts down.
void ReleaseBackBuffer();
