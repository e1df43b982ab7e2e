#pragma once
// Composition of one whole frame into an off-screen buffer, copied to the
// window in a single block so the window never shows a half-drawn frame.
// Interface thread only.
#include <windows.h>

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

// Background, the painters in stacking order, one copy to `target` at (0, 0).
// Also rebuilds the frame's hit regions. `shown` is the part of `target` the
// copy will show (a window's update rectangle): when it lies inside the one
// area FrameAreaToRepaint names and nothing else changed since the last
// frame, only that area is composed and copied; the rest of the back buffer
// already holds those pixels. `now` is the frame's time in NowSeconds()
// seconds, read once by the caller: every animation of the frame (glow,
// slide, sweep, speed sample) is drawn as it stands at that moment.
void PaintFrame(HDC target, double now, const RECT& shown = kWholeFrame);

// What of the frame on screen differs from the frame PaintFrame would compose
// at `now`. False: nothing, it is the very picture last copied (nothing moves and
// none of its inputs changed). True with `area`: that part of the window must
// be painted again; the whole frame while anything but the play button's glow
// moves or changed, so every moving frame is still painted.
bool FrameAreaToRepaint(RECT& area, double now);
bool FrameUnchangedSincePainted(double now);

// Shutdown: the memory context gets its first bitmap back, then both go, and
// the cached background, the kept areas (frame_snapshots.h) and the news
// cards' pictures with them.
// Must run before GDI+ shuts down.
void ReleaseBackBuffer();
