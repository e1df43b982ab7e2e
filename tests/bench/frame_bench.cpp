// Frame time: one tick as the window takes it (its state moved on, the
// frame's record built, PaintFrame) of the download screen (or, with the
// argument "ready", of the idle ready screen; with "slide", of the ready
// screen while the news carousel slides), 300 frames, into a
// screen-compatible target the way the window paints. Prints the median and
// the 99th percentile in milliseconds. Needs a display (Xvfb under Wine).
//
// A slide lasts 0.32 s, about ten frames of the window's timer: the slide
// run starts a new slide towards the next card every ten frames and shows
// each frame a tenth further into it, so the first frame of every slide,
// where nothing of its cards was drawn before, is timed as often as in the
// window.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cstdio>
#include <vector>

#include "content/links.h"
#include "support/drawing_session.h"
#include "content/news.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/gdiplus_api.h"
#include "render/images.h"
#include "render/news_carousel.h"
#include "render/news_layout.h"
#include "update/worker_status.h"
#include "window/frame_state.h"
#include "window/ui_state.h"

int wmain(int argc, wchar_t** argv) {
  const bool slide = argc > 1 && wcscmp(argv[1], L"slide") == 0;
  const bool ready = slide || (argc > 1 && wcscmp(argv[1], L"ready") == 0);
  DrawingSession drawing;
  ui.start_time = ui.last_card_change = ui.speed_sample_time = NowSeconds();
  StageDownloadSample();
  if (ready) {
    worker_status.phase.store(kPhaseReady);
    worker_status.running.store(false);
    ui.shown_progress = 1;
  }

  HDC screen = GetDC(nullptr);
  HDC target = CreateCompatibleDC(screen);
  HBITMAP target_bitmap = CreateCompatibleBitmap(screen, kFrameWidth, kFrameHeight);
  HGDIOBJ previous = SelectObject(target, target_bitmap);

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  constexpr int kFrames = 300;
  std::vector<double> ms;
  ms.reserve(kFrames);
  // One tick as the window takes it: the state moved on, the record built, the frame painted.
  auto tick = [target] {
    const double now = NowSeconds();
    AdvanceFrameState(now);
    const FrameRecord record = FrameRecordAt(now);
    PrepareCarouselAhead(record.picture.carousel);
    PaintFrame(target, record);
  };
  tick();  // first frame makes the back buffer and the cached background
  constexpr int kFramesPerSlide = 10;
  const int cards = NewsCardCount();
  // The first tick at rest after each slide, which paints the first of the
  // next slide's pictures ahead; timed apart from the slide frames.
  std::vector<double> rest_ms;
  auto time_frame = [&](std::vector<double>* into) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    tick();
    QueryPerformanceCounter(&end);
    into->push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                    static_cast<double>(frequency.QuadPart));
  };
  for (int i = 0; i < kFrames; ++i) {
    if (!ready) worker_status.bytes_done.store(static_cast<uint64_t>(i) * (2ull << 20));
    if (slide && cards > 1) {
      const int step = i % kFramesPerSlide;
      if (step == 0) ui.current_card = (ui.current_card + 1) % cards;
      ui.slide_direction = +1;
      ui.slide_start = NowSeconds() - kSlideSeconds * step / kFramesPerSlide;
    }
    time_frame(&ms);
    if (slide && cards > 1 && i % kFramesPerSlide == kFramesPerSlide - 1) {
      ui.slide_start = NowSeconds() - 2 * kSlideSeconds;  // run its course: this frame ends it
      time_frame(&rest_ms);
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("PaintFrame, %s screen, %d frames: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              slide ? "slide" : ready ? "ready" : "download", kFrames,
              ms[kFrames / 2], ms[kFrames * 99 / 100], ms.back());
  if (!rest_ms.empty()) {
    std::sort(rest_ms.begin(), rest_ms.end());
    std::printf("PaintFrame, first frame at rest after a slide, %zu frames: median %.3f ms, max %.3f ms\n",
                rest_ms.size(), rest_ms[rest_ms.size() / 2], rest_ms.back());
  }

  SelectObject(target, previous);
  DeleteObject(target_bitmap);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
  return 0;
}
