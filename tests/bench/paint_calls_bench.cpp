// Time of the single drawing calls a frame is made of, each on its own in the
// frame's graphics settings on a screen-compatible buffer: the background,
// a news picture per box size, a label, a paragraph, a rounded shape, a
// tinted icon, the final copy. Shows where a frame's time goes. Prints the
// median in milliseconds. Needs a display (Xvfb under Wine).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "content/news.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/gdiplus_api.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/news_card.h"
#include "support/card_look.h"
#include "render/news_carousel.h"
#include "render/news_pictures.h"
#include "render/painters.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "render/text.h"
#include "window/frame_state.h"
#include "window/ui_state.h"

using namespace Gdiplus;

namespace {

void SetFrameModes(Graphics& g) {
  SetFrameGraphicsModes(g);
}

void Measure(const char* name, HDC dc, const std::function<void(Graphics&)>& paint) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  constexpr int kRuns = 100;
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    ClearHitRegions();
    Graphics g(dc);
    SetFrameModes(g);
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    paint(g);
    g.Flush(FlushIntentionSync);
    QueryPerformanceCounter(&end);
    ms.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                 static_cast<double>(frequency.QuadPart));
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-34s median %.3f ms\n", name, ms[kRuns / 2]);
}

}  // namespace

int wmain() {
  ULONG_PTR token = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&token, &input, nullptr);
  CreateFontFamilies();
  LoadEmbeddedImages();
  LoadNews();
  LoadNewsPictures();
  ui.start_time = ui.last_card_change = ui.speed_sample_time = NowSeconds();

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kFrameWidth, kFrameHeight);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  PaintFrame(dc, FrameRecordAt(NowSeconds()));  // makes the back buffer and the cached background

  Bitmap* picture = news_images[0].get();
  std::unique_ptr<CachedBitmap> background;
  {
    Graphics g(dc);
    background.reset(new CachedBitmap(background_image.get(), &g));
  }
  Measure("background (cached)", dc, [&](Graphics& g) { g.DrawCachedBitmap(background.get(), 0, 0); });
  Measure("picture 192x112", dc, [&](Graphics& g) { DrawNewsPicture(g, picture, {240, 124, 192, 112}, 1); });
  Measure("picture 126x70", dc, [&](Graphics& g) { DrawNewsPicture(g, picture, {78, 174, 126, 70}, 1); });
  Measure("picture 126x70 at 0.5", dc, [&](Graphics& g) { DrawNewsPicture(g, picture, {78, 174, 126, 70}, 0.5f); });
  Measure("featured card", dc, [&](Graphics& g) {
    PaintNewsCard(g, news_list[0], NewsPicture(0), {228, 112, 216, 302}, 1, true, -1,
                  CardLookNow());
  });
  Measure("small card", dc, [&](Graphics& g) {
    PaintNewsCard(g, news_list[1], NewsPicture(1), {66, 140, 150, 246}, 1, false, 22,
                  CardLookNow());
  });
  Measure("card shadow + frame (8 shapes)", dc, [&](Graphics& g) {
    for (int k = 6; k >= 1; --k) FillRoundedRect(g, Rgba(0, 0, 0, 18), 66.0f - k + 3, 140.0f - k + 6, 150.0f + 2 * k, 246.0f + 2 * k, 8);
    FillRoundedRect(g, Palette::Maroon, 66, 140, 150, 246, 6);
    FillRoundedRect(g, Palette::Parchment, 71, 145, 140, 236, 4);
  });
  Measure("label 11 px bold", dc, [&](Graphics& g) {
    DrawLabel(g, L"REGISTO", GetFont(false, 11, kFontBold), Palette::TextMuted, 300, 38, kAlignLeft, 0);
  });
  Measure("label 17 px display", dc, [&](Graphics& g) {
    DrawLabel(g, news_list[0].title, GetFont(true, 17, kFontBold), Palette::Ink, 242, 257, kAlignLeft, 188);
  });
  Measure("paragraph 9.5 px", dc, [&](Graphics& g) {
    DrawWrappedText(g, news_list[0].text, GetFont(false, 9.5f, kFontRegular), Palette::Ink, 240, 270, 192, 64);
  });
  Measure("tinted icon", dc, [&](Graphics& g) { DrawTintedIcon(g, "home", 231, 38, Palette::GoldLight, 1); });
  Measure("icon", dc, [&](Graphics& g) { DrawIcon(g, "f_pt", 648, 494); });
  Measure("PaintNewsCarousel", dc, [&](Graphics& g) { PaintNewsCarousel(g, FrameRecordAt(NowSeconds()).picture.carousel); });
  Measure("final copy (BitBlt)", dc, [&](Graphics&) {
    BitBlt(dc, 0, 0, kFrameWidth, kFrameHeight, back_buffer.dc, 0, 0, SRCCOPY);
  });

  background.reset();
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ReleaseBackBuffer();
  ReleaseNews();
  ReleaseNewsPictures();
  ReleaseEmbeddedImages();
  ReleaseFonts();
  GdiplusShutdown(token);
  return 0;
}
