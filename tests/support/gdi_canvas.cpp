/*
 * Gives tests a GDI drawing surface whose pixels are plain memory. GDI may batch its calls, so
 * Fill and the ink scans run GdiFlush before touching that memory. At does not flush or check
 * bounds, so its direct callers must do both.
 */
#include "support/gdi_canvas.h"

void EnsureGdiplus() {
  static ULONG_PTR token = 0;
  if (token) return;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
}

GdiCanvas::GdiCanvas(uint32_t fill_rgb) {
  EnsureGdiplus();
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dc = CreateCompatibleDC(nullptr);
  bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  pixels = static_cast<uint32_t*>(bits);
  previous = SelectObject(dc, bitmap);
  Fill(fill_rgb);
}

// The bitmap has to leave the DC first, because GDI does not delete a bitmap that is still
// selected.
GdiCanvas::~GdiCanvas() {
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

void GdiCanvas::Fill(uint32_t rgb) {
  GdiFlush();
  for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = rgb;
}

int GdiCanvas::FirstInkColumn(int y0, int y1, uint32_t background) const {
  GdiFlush();
  for (int x = 0; x < kWidth; ++x)
    for (int y = y0; y < y1; ++y)
      if (At(x, y) != background) return x;
  return -1;
}

int GdiCanvas::LastInkColumn(int y0, int y1, uint32_t background) const {
  GdiFlush();
  for (int x = kWidth - 1; x >= 0; --x)
    for (int y = y0; y < y1; ++y)
      if (At(x, y) != background) return x;
  return -1;
}

// Both ranges are half-open: x0=10, x1=12, y0=0, y1=3 looks at 6 pixels.
int GdiCanvas::InkCount(int x0, int y0, int x1, int y1, uint32_t background) const {
  GdiFlush();
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (At(x, y) != background) ++count;
  return count;
}
