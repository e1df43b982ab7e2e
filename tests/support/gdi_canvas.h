#pragma once
// A 1000 x 560 memory device context over a 32-bit DIB, like the window's
// back buffer, for drawing tests under a real GDI+. Pixels are read straight
// from the DIB.
#include "render/gdiplus_api.h"

#include <cstdint>

// Starts GDI+ once for the test process (each test runs in its own process).
void EnsureGdiplus();

struct GdiCanvas {
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 560;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  uint32_t* pixels = nullptr;  // top-down rows, 0x00RRGGBB

  explicit GdiCanvas(uint32_t fill_rgb = 0x102030);
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;
  ~GdiCanvas();

  void Fill(uint32_t rgb);
  // 0x00RRGGBB at (x, y).
  uint32_t At(int x, int y) const { return pixels[y * kWidth + x] & 0xFFFFFF; }
  // Leftmost / rightmost column in the row band [y0, y1) whose pixel differs
  // from `background`; -1 when none.
  int FirstInkColumn(int y0, int y1, uint32_t background) const;
  int LastInkColumn(int y0, int y1, uint32_t background) const;
  // Pixels in the rectangle that differ from `background`.
  int InkCount(int x0, int y0, int x1, int y1, uint32_t background) const;
};

inline uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}
