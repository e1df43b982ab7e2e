#pragma once
// What a test of whole frames starts and ends with: the drawing side loaded
// as the window loads it (fonts, pictures, news, links), a fresh interface
// whose clocks start at the tests' fixed moment, and afterwards the frame's kept pictures and the
// shared state put back.
#include "content/links.h"
#include "content/news.h"
#include "core/languages.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "support/gdi_canvas.h"
#include "support/test_clock.h"
#include "support/frame_records.h"
#include "window/ui_state.h"

inline void StartFrameTest() {
  EnsureGdiplus();
  CreateFontFamilies();
  LoadEmbeddedImages();
  LoadNews();
  LoadLinks();
  ui = UiState{};
  ui.start_time = ui.last_card_change = ui.speed_sample_time = kTestNow;
}

inline void EndFrameTest() {
  ReleaseBackBuffer();
  ReleaseNews();
  ClearHitRegions();
  ui = UiState{};
  current_language.store(0);
}

