#pragma once
// What a painter test needs: the fonts and embedded pictures, a graphics
// object set up as frame composition sets it, and the shared state put back
// afterwards (interface, worker record, language, links, hit regions).
#include <memory>
#include <string>

#include "content/links.h"
#include "core/languages.h"
#include "render/fonts.h"
#include "render/painters.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "support/gdi_canvas.h"
#include "support/test_clock.h"
#include "update/worker_status.h"
#include "window/ui_state.h"

struct PainterScope {
  UiState saved_ui = ui;
  int saved_language = current_language.load();
  LinkTable saved_links = link_table;

  PainterScope() {
    EnsureGdiplus();
    CreateFontFamilies();
    if (icon_set.empty()) LoadEmbeddedImages();
    ui = UiState{};
    // No speed sample falls due while a test paints: the sample time is ahead.
    ui.speed_sample_time = 1e12;
    ui.start_time = kTestNow;
    ClearHitRegions();
    // Kept pictures hold the background of the canvas they were taken on.
    ReleaseStatusPanelSnapshots();
  }
  PainterScope(const PainterScope&) = delete;
  PainterScope& operator=(const PainterScope&) = delete;
  ~PainterScope() {
    ui = saved_ui;
    current_language.store(saved_language);
    link_table = saved_links;
    ClearHitRegions();
    worker_status.phase.store(kPhaseConnect);
    worker_status.running.store(false);
    worker_status.current_file.store(0);
    worker_status.file_count.store(0);
    worker_status.bytes_done.store(0);
    worker_status.bytes_total.store(0);
    worker_status.game_missing.store(false);
    SetStatusText(L"");
  }
};

// A canvas with a graphics object in the frame's modes.
struct PaintTarget {
  GdiCanvas canvas;
  std::unique_ptr<Gdiplus::Graphics> graphics;
  explicit PaintTarget(uint32_t fill_rgb = 0x000000) : canvas(fill_rgb) {
    graphics = std::make_unique<Gdiplus::Graphics>(canvas.dc);
    SetFrameGraphicsModes(*graphics);
  }
  Gdiplus::Graphics& g() { return *graphics; }
  void Flush() { graphics->Flush(Gdiplus::FlushIntentionSync); }
};

// Pixels that differ between two canvases inside [x0, x1) x [y0, y1).
inline int DifferentPixels(const GdiCanvas& a, const GdiCanvas& b, int x0, int y0, int x1, int y1) {
  GdiFlush();
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (a.At(x, y) != b.At(x, y)) ++count;
  return count;
}

// The brightest value of one channel (16: red, 8: green, 0: blue) in a rectangle.
inline int MaxChannel(const GdiCanvas& c, int shift, int x0, int y0, int x1, int y1) {
  GdiFlush();
  int best = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) best = std::max(best, static_cast<int>((c.At(x, y) >> shift) & 0xFF));
  return best;
}

inline bool RegionIs(const HitRegion& r, float x, float y, float w, float h, int id) {
  return r.x == x && r.y == y && r.width == w && r.height == h && r.id == id;
}

inline const HitRegion* FindRegion(int id) {
  for (const HitRegion& r : hit_regions)
    if (r.id == id) return &r;
  return nullptr;
}
