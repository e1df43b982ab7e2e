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

// Background, the painters in stacking order, one copy to `target` at (0, 0).
// Also rebuilds the frame's hit regions.
void PaintFrame(HDC target);

// Whether the frame PaintFrame would compose now is the very picture it last
// copied to the window: nothing in it moves and none of its inputs changed.
// False while anything animates, so every moving frame is still painted.
bool FrameUnchangedSincePainted();

// Shutdown: the memory context gets its first bitmap back, then both go, and
// the cached background, the kept areas (frame_snapshots.h) and the news
// cards' pictures with them.
// Must run before GDI+ shuts down.
void ReleaseBackBuffer();
