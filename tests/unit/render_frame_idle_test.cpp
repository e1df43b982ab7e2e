// The timer skips composing a frame only when it would be the picture already
// on screen: after any change of state that shows, the frame must be painted
// again, and while something moves every tick is painted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/links.h"
#include "content/news.h"
#include "core/languages.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "support/gdi_canvas.h"
#include "update/worker_status.h"
#include "window/ui_state.h"

namespace {

// States in which nothing moves: the worker is busy (no glow on the play
// button) or the phase has no highlight or sweep, and the bar has arrived.
struct State {
  const char* name;
  std::function<void()> apply;
};

void Base() {
  current_language.store(0);
  ui.hover_id = -1;
  ui.current_card = 0;
  ui.language_menu_open = false;
  worker_status.phase.store(kPhaseFailed);
  worker_status.running.store(true);
  worker_status.current_file.store(3);
  worker_status.file_count.store(9);
  ui.shown_progress = 0.4f;
  SetStatusText(L"ligação perdida");
}

const State kStates[] = {
    {"plain", [] {}},
    {"hover navigation", [] { ui.hover_id = 3; }},
    {"hover read more", [] { ui.hover_id = 24; }},
    {"hover chooser", [] { ui.hover_id = 51; }},
    {"hover a card", [] { ui.hover_id = 30; }},
    {"other card", [] { ui.current_card = 2; }},
    {"english", [] { current_language.store(1); }},
    {"other text", [] { SetStatusText(L"disco cheio"); }},
    {"offline", [] { worker_status.phase.store(kPhaseOffline); }},
    {"ready", [] {
       worker_status.phase.store(kPhaseReady);
       ui.shown_progress = 1;
     }},
    {"bad signature", [] { worker_status.phase.store(kPhaseBadSig); }},
    {"other counters", [] { worker_status.current_file.store(4); }},
};

class FrameIdle : public testing::Test {
 protected:
  void SetUp() override {
    EnsureGdiplus();
    CreateFontFamilies();
    LoadEmbeddedImages();
    LoadNews();
    LoadLinks();
    ui = UiState{};
    ui.start_time = ui.last_card_change = ui.speed_sample_time = NowSeconds();
  }
  void TearDown() override {
    ReleaseBackBuffer();
    ReleaseNews();
    ClearHitRegions();
    ui = UiState{};
    current_language.store(0);
    worker_status.running.store(false);
    worker_status.phase.store(kPhaseConnect);
  }

  std::vector<uint32_t> Paint(const State& s) {
    Base();
    s.apply();
    PaintFrame(canvas.dc);
    return std::vector<uint32_t>(canvas.pixels, canvas.pixels + GdiCanvas::kWidth * GdiCanvas::kHeight);
  }

  GdiCanvas canvas{0xFFFFFF};
};

TEST_F(FrameIdle, AnyVisibleChangeIsPaintedAndAStillFrameIsNot) {
  std::vector<std::vector<uint32_t>> painted;
  for (const State& s : kStates) painted.push_back(Paint(s));
  for (size_t from = 0; from < std::size(kStates); ++from) {
    for (size_t to = 0; to < std::size(kStates); ++to) {
      Paint(kStates[from]);
      EXPECT_TRUE(FrameUnchangedSincePainted()) << kStates[from].name;
      Base();
      kStates[to].apply();
      if (painted[from] != painted[to]) {
        EXPECT_FALSE(FrameUnchangedSincePainted()) << kStates[from].name << " to " << kStates[to].name;
      }
    }
  }
}

// Moving things and the layers, which keep no look, are painted every tick.
TEST_F(FrameIdle, WhatMovesIsPaintedEveryTick) {
  const std::vector<State> moving = {
      {"a slide", [] {
         ui.slide_direction = 1;
         ui.slide_start = NowSeconds();
       }},
      {"the bar easing", [] {
         worker_status.phase.store(kPhaseReady);
         ui.shown_progress = 0.5f;
       }},
      {"the play button's glow", [] {
         worker_status.phase.store(kPhaseReady);
         worker_status.running.store(false);
         ui.shown_progress = 1;
       }},
      {"checking", [] { worker_status.phase.store(kPhaseCheck); }},
      {"downloading", [] { worker_status.phase.store(kPhaseDownload); }},
      {"connecting", [] { worker_status.phase.store(kPhaseConnect); }},
      {"options open", [] { ui.options_open = true; }},
      {"language menu open", [] { ui.language_menu_open = true; }},
      {"news detail open", [] { ui.detail_card = 0; }},
  };
  for (const State& s : moving) {
    Paint(s);
    Base();
    s.apply();
    if (s.name == std::string("the play button's glow")) {
      // The glow's look changes on about half the ticks; over a whole
      // cycle (2.6 s) it must ask for frames.
      bool asked = false;
      for (double t = 0; t < 2.7 && !asked; t += 0.033) {
        ui.start_time -= 0.033;
        asked = !FrameUnchangedSincePainted();
      }
      EXPECT_TRUE(asked) << s.name;
      continue;
    }
    EXPECT_FALSE(FrameUnchangedSincePainted()) << s.name;
  }
}

TEST_F(FrameIdle, WithoutTheBackgroundPictureEveryTickPaints) {
  background_image.reset();
  Paint(kStates[0]);
  EXPECT_FALSE(FrameUnchangedSincePainted());
}

}  // namespace
