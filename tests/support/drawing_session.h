#pragma once
// The launcher's drawing side started and ended in the launcher's own order,
// for programs that compose frames outside the window (benchmarks, frame tools).
#include <windows.h>

#include "content/links.h"
#include "content/news.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/gdiplus_api.h"
#include "render/images.h"
#include "render/news_pictures.h"
#include "update/worker_status.h"
#include "window/ui_state.h"

struct DrawingSession {
  ULONG_PTR token = 0;

  DrawingSession() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    CreateFontFamilies();
    LoadEmbeddedImages();
    LoadNews();
    LoadNewsPictures();
    LoadLinks();
  }
  DrawingSession(const DrawingSession&) = delete;
  DrawingSession& operator=(const DrawingSession&) = delete;
  // Everything drawn with GDI+ goes before GDI+ itself.
  ~DrawingSession() {
    ReleaseBackBuffer();
    ReleaseNews();
    ReleaseNewsPictures();
    ReleaseEmbeddedImages();
    ReleaseFonts();
    Gdiplus::GdiplusShutdown(token);
  }
};

// The download screen the benchmarks measure: file 2 of 3, 600 MiB in all.
inline void StageDownloadSample() {
  worker_status.phase.store(kPhaseDownload);
  worker_status.running.store(true);
  worker_status.file_count.store(3);
  worker_status.current_file.store(2);
  worker_status.bytes_total.store(600ull << 20);
  SetStatusText(L"valdor_patch_w21_etc.pck");
}
