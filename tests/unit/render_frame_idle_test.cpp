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
#include "render/hit_ids.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/painters.h"
#include "support/frame_test_state.h"
#include "support/gdi_canvas.h"
#include "update/worker_status.h"
#include "window/options_panel.h"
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
    StartFrameTest();
  }
  void TearDown() override {
    EndFrameTest();
    worker_status.running.store(false);
    worker_status.phase.store(kPhaseConnect);
  }

  std::vector<uint32_t> Paint(const State& s) {
    Base();
    s.apply();
    PaintFrame(canvas.dc, TickRecord());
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
      EXPECT_TRUE(FrameUnchangedSincePainted(TickRecord())) << kStates[from].name;
      Base();
      kStates[to].apply();
      if (painted[from] != painted[to]) {
        EXPECT_FALSE(FrameUnchangedSincePainted(TickRecord())) << kStates[from].name << " to " << kStates[to].name;
      }
    }
  }
}

// The window's ticks, a frame period apart.
constexpr double kTick = 0.033;

// What moves is painted on every tick: each tick's record differs from the
// one painted on the tick before.
TEST_F(FrameIdle, WhatMovesIsPaintedEveryTick) {
  const std::vector<State> moving = {
      {"a slide", [] {
         ui.slide_direction = 1;
         ui.slide_start = kTestNow;
       }},
      {"the bar easing", [] {
         worker_status.phase.store(kPhaseReady);
         ui.shown_progress = 0.5f;
       }},
      {"checking", [] { worker_status.phase.store(kPhaseCheck); }},
      {"downloading", [] { worker_status.phase.store(kPhaseDownload); }},
      {"connecting", [] { worker_status.phase.store(kPhaseConnect); }},
  };
  for (const State& s : moving) {
    Paint(s);
    for (int tick = 1; tick <= 3; ++tick) {
      const FrameRecord next = TickRecord(kTestNow + tick * kTick);
      EXPECT_FALSE(FrameUnchangedSincePainted(next)) << s.name << ", tick " << tick;
      PaintFrame(canvas.dc, next);
    }
  }
  // The glow's look changes on about half the ticks; over a whole cycle
  // (2.6 s) it must ask for frames.
  Paint({"the play button's glow", [] {
           worker_status.phase.store(kPhaseReady);
           worker_status.running.store(false);
           ui.shown_progress = 1;
         }});
  bool asked = false;
  for (double t = kTick; t < 2.7 && !asked; t += kTick) asked = !FrameUnchangedSincePainted(TickRecord(kTestNow + t));
  EXPECT_TRUE(asked);
}

// An open layer is painted from its record like the rest: kept while nothing
// in it changes, painted again when something does.
TEST_F(FrameIdle, AnOpenLayerIsKeptUntilItChanges) {
  struct LayerCase {
    const char* name;
    std::function<void()> open;
    std::function<void()> change;
  };
  const LayerCase layers[] = {
      {"options", [] { ui.options_open = true; }, [] { ui.hover_id = kOptionsSaveId; }},
      {"options, its working copy", [] { ui.options_open = true; }, [] { edit_options.windowed = !edit_options.windowed; }},
      {"options, a list", [] {
         ui.options_open = true;
         ui.open_dropdown = kOptionsShadowsId;
       }, [] { ui.hover_id = kDropdownEntryFirstId + 1; }},
      {"language menu", [] { ui.language_menu_open = true; }, [] { ui.hover_id = kHitLanguageFirst + 2; }},
      {"news detail", [] { ui.detail_card = 0; }, [] { ui.hover_id = kHitDetailClose; }},
  };
  for (const LayerCase& c : layers) {
    ui.options_open = ui.language_menu_open = false;
    ui.open_dropdown = ui.detail_card = -1;
    Paint({c.name, c.open});
    EXPECT_TRUE(FrameUnchangedSincePainted(TickRecord(kTestNow + kTick))) << c.name;
    c.change();
    EXPECT_FALSE(FrameUnchangedSincePainted(TickRecord(kTestNow + kTick))) << c.name;
  }
  ui.options_open = ui.language_menu_open = false;
  ui.open_dropdown = ui.detail_card = -1;
}

TEST_F(FrameIdle, WithoutTheBackgroundPictureEveryTickPaints) {
  background_image.reset();
  Paint(kStates[0]);
  EXPECT_FALSE(FrameUnchangedSincePainted(TickRecord()));
}

}  // namespace

// On a screen at rest the play button's glow moves; a tick where only the
// button's area changed composes and copies that area alone, and what the
// window then shows is, pixel for pixel, the whole frame of the same state.
struct RegionCopy {
  float x, y, width, height;
  int32_t id;
  bool operator==(const RegionCopy&) const = default;
};

std::vector<RegionCopy> Regions() {
  std::vector<RegionCopy> copy;
  for (const HitRegion& r : hit_regions) copy.push_back({r.x, r.y, r.width, r.height, r.id});
  return copy;
}

class FramePlayButtonArea : public FrameIdle {
 protected:
  static void Ready() {
    Base();
    worker_status.phase.store(kPhaseReady);
    worker_status.running.store(false);
    ui.shown_progress = 1;
  }
  static std::vector<uint32_t> Pixels(const GdiCanvas& c) {
    return std::vector<uint32_t>(c.pixels, c.pixels + GdiCanvas::kWidth * GdiCanvas::kHeight);
  }
  static bool InButton(int x, int y) {
    return x >= kPlayButtonArea.x && x < kPlayButtonArea.x + kPlayButtonArea.width &&
           y >= kPlayButtonArea.y && y < kPlayButtonArea.y + kPlayButtonArea.height;
  }
};

struct ButtonCase {
  const char* name;
  std::function<void()> before;  // the state of the frame on screen, over Ready
  std::function<void()> change;
  bool button_only;              // whether the change lies in the button's area alone
};

const ButtonCase kButtonCases[] = {
    {"the glow moves", [] {}, [] { ui.start_time -= 0.4; }, true},
    {"hover onto the button (a picture not yet kept)", [] {}, [] { ui.hover_id = kHitPlay; }, true},
    {"hover off the button (a kept picture)", [] { ui.hover_id = kHitPlay; }, [] { ui.hover_id = -1; }, true},
    {"hover onto the navigation", [] {}, [] { ui.hover_id = kHitNavFirst + 1; }, false},
    {"the worker starts", [] {}, [] { worker_status.running.store(true); }, false},
    {"another language", [] {}, [] { current_language.store(2); }, false},
};

TEST_F(FramePlayButtonArea, TheButtonsAreaAloneIsComposedAndEqualsTheWholeFrame) {
  const RECT button{kPlayButtonArea.x, kPlayButtonArea.y, kPlayButtonArea.x + kPlayButtonArea.width,
                    kPlayButtonArea.y + kPlayButtonArea.height};
  for (const ButtonCase& c : kButtonCases) {
    SCOPED_TRACE(c.name);
    // Every frame of a case is painted at one moment: the glow moves only
    // where a case moves it.
    ui = UiState{};
    ui.start_time = ui.last_card_change = ui.speed_sample_time = kTestNow;
    Ready();
    PaintFrame(canvas.dc, TickRecord());  // the button's resting picture is kept
    c.before();
    PaintFrame(canvas.dc, TickRecord());
    ASSERT_TRUE(FrameUnchangedSincePainted(TickRecord()));
    const std::vector<RegionCopy> regions_before = Regions();
    const PlayButtonInput look_on_screen = FrameRecordAt(kTestNow).play_button;
    c.change();
    const PlayButtonInput look = FrameRecordAt(kTestNow).play_button;
    if (c.button_only) {
      ASSERT_NE(look, look_on_screen);
    }

    RECT area{};
    ASSERT_TRUE(FrameAreaToRepaint(area, TickRecord()));
    if (!c.button_only) {
      EXPECT_TRUE(EqualRect(&area, &kWholeFrame));
      // Even a paint asked for the button alone leaves the window to be
      // painted whole on the next tick.
      PaintFrame(canvas.dc, TickRecord(), button);
      ASSERT_TRUE(FrameAreaToRepaint(area, TickRecord()));
      EXPECT_TRUE(EqualRect(&area, &kWholeFrame));
      continue;
    }
    EXPECT_TRUE(EqualRect(&area, &button));

    constexpr uint32_t kMarker = 0xFF00FF;
    canvas.Fill(kMarker);
    PaintFrame(canvas.dc, TickRecord(), area);
    GdiFlush();
    const std::vector<uint32_t> on_screen = Pixels(canvas);
    GdiCanvas composed;
    BitBlt(composed.dc, 0, 0, kFrameWidth, kFrameHeight, back_buffer.dc, 0, 0, SRCCOPY);
    GdiFlush();
    const std::vector<uint32_t> back = Pixels(composed);
    const bool unchanged_after = FrameUnchangedSincePainted(TickRecord());
    const std::vector<RegionCopy> regions_after = Regions();

    GdiCanvas whole;
    PaintFrame(whole.dc, TickRecord());  // the same state composed in full
    GdiFlush();
    ASSERT_EQ(FrameRecordAt(kTestNow).play_button, look);
    const std::vector<uint32_t> reference = Pixels(whole);

    EXPECT_TRUE(unchanged_after);
    EXPECT_EQ(regions_after, regions_before);
    EXPECT_EQ(regions_after, Regions());
    int outside_touched = 0, inside_differs = 0;
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x) {
        const size_t i = static_cast<size_t>(y) * kFrameWidth + x;
        if (!InButton(x, y)) {
          outside_touched += (on_screen[i] & 0xFFFFFF) != kMarker;
        } else {
          inside_differs += (on_screen[i] & 0xFFFFFF) != (reference[i] & 0xFFFFFF);
        }
      }
    EXPECT_EQ(outside_touched, 0);
    EXPECT_EQ(inside_differs, 0);
    EXPECT_EQ(back, reference);  // the back buffer holds the whole frame of this state
  }
}
