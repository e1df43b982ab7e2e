// Time of each main-screen painter on its own, drawn into a screen-compatible
// back buffer the way a frame draws it: the top bar, the status strip in the
// download phase and the language menu. Prints the median and the 99th
// percentile in milliseconds. Needs a display (Xvfb under Wine).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "content/links.h"
#include "support/drawing_session.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/gdiplus_api.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/painters.h"
#include "update/worker_status.h"
#include "window/frame_state.h"
#include "window/ui_state.h"

namespace {

void Measure(const char* name, HDC dc, const std::function<void(Gdiplus::Graphics&)>& paint) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  constexpr int kFrames = 300;
  std::vector<double> ms;
  for (int i = 0; i < kFrames; ++i) {
    worker_status.bytes_done.store(static_cast<uint64_t>(i) * (2ull << 20));
    ClearHitRegions();
    Gdiplus::Graphics g(dc);
    SetFrameGraphicsModes(g);
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    paint(g);
    g.Flush(Gdiplus::FlushIntentionSync);
    QueryPerformanceCounter(&end);
    ms.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                 static_cast<double>(frequency.QuadPart));
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-18s %d frames: median %.3f ms, p99 %.3f ms\n", name, kFrames, ms[kFrames / 2],
              ms[kFrames * 99 / 100]);
}

}  // namespace

int wmain() {
  DrawingSession drawing;
  ui.start_time = ui.last_card_change = ui.speed_sample_time = NowSeconds();
  StageDownloadSample();

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kFrameWidth, kFrameHeight);
  HGDIOBJ previous = SelectObject(dc, bitmap);

  const FrameRecord record = FrameRecordAt(NowSeconds());
  const LanguageMenuInput menu{.open = true, .language = 0};
  Measure("PaintTopBar", dc, [&](Gdiplus::Graphics& g) { PaintTopBar(g, record.picture.top_bar); });
  Measure("PaintStatusPanel", dc,
          [&](Gdiplus::Graphics& g) { PaintStatusPanel(g, record.picture.status, record.play_button); });
  Measure("PaintLanguageMenu", dc, [&](Gdiplus::Graphics& g) { PaintLanguageMenu(g, menu); });

  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return 0;
}
