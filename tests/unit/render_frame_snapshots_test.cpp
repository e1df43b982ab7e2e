// Frames whose areas come back from their kept pictures must be the very
// frames the painters draw: the same pixels and the same hit regions, in the
// same order, whatever states were shown in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/links.h"
#include "content/news.h"
#include "core/languages.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "support/frame_test_state.h"
#include "support/gdi_canvas.h"
#include "update/worker_status.h"
#include "window/ui_state.h"

namespace {

struct Shown {
  std::vector<uint32_t> pixels;
  std::vector<HitRegion> regions;
};

// A state in which nothing moves from frame to frame: the worker is busy
// (no glow on the play button) in a phase without highlight or sweep.
struct State {
  const char* name;
  int language;
  int32_t hover_id;
  int32_t current_card;
  bool menu_open;
  const wchar_t* status_text;
};

const State kStates[] = {
    {"plain", 0, -1, 0, false, L"ligação perdida"},
    {"hover navigation", 0, 3, 0, false, L"ligação perdida"},
    {"hover close", 0, 21, 0, false, L"ligação perdida"},
    {"hover read more", 0, 24, 0, false, L"ligação perdida"},
    {"hover chooser", 0, 51, 0, false, L"ligação perdida"},
    {"hover play", 0, 53, 0, false, L"ligação perdida"},
    {"other card", 0, -1, 2, false, L"ligação perdida"},
    {"english", 1, -1, 0, false, L"ligação perdida"},
    {"menu open", 1, 61, 0, true, L"ligação perdida"},
    {"other text", 0, -1, 0, false, L"disco cheio"},
};

class FrameSnapshots : public testing::Test {
 protected:
  void SetUp() override {
    StartFrameTest();
    worker_status.phase.store(kPhaseFailed);
    worker_status.running.store(true);
    ui.shown_progress = 0.4f;
  }
  void TearDown() override {
    EndFrameTest();
  }

  Shown Paint(const State& s) {
    current_language.store(s.language);
    ui.hover_id = s.hover_id;
    ui.current_card = s.current_card;
    ui.language_menu_open = s.menu_open;
    SetStatusText(s.status_text);
    PaintFrame(canvas.dc, TickRecord());
    return Shown{std::vector<uint32_t>(canvas.pixels, canvas.pixels + GdiCanvas::kWidth * GdiCanvas::kHeight),
                 hit_regions};
  }

  // Painted from nothing kept: what the painters draw.
  Shown PaintFresh(const State& s) {
    ReleaseBackBuffer();
    return Paint(s);
  }

  GdiCanvas canvas{0xFFFFFF};
};

void ExpectSame(const Shown& painted, const Shown& shown, const char* name) {
  size_t differing = 0;
  for (size_t i = 0; i < painted.pixels.size(); ++i)
    if ((painted.pixels[i] & 0xFFFFFF) != (shown.pixels[i] & 0xFFFFFF)) ++differing;
  EXPECT_EQ(differing, 0u) << name;
  ASSERT_EQ(painted.regions.size(), shown.regions.size()) << name;
  for (size_t i = 0; i < painted.regions.size(); ++i) {
    const HitRegion& a = painted.regions[i];
    const HitRegion& b = shown.regions[i];
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.id == b.id)
        << name << ": region " << i << " (id " << a.id << " against " << b.id << ")";
  }
}

TEST_F(FrameSnapshots, EveryStateShownFromKeptAreasIsThePaintedFrame) {
  std::vector<Shown> painted;
  for (const State& s : kStates) painted.push_back(PaintFresh(s));
  ReleaseBackBuffer();
  // Twice round: the first round keeps what it paints, the second is shown
  // from what was kept; each state follows another one.
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < std::size(kStates); ++i) ExpectSame(painted[i], Paint(kStates[i]), kStates[i].name);
}

TEST_F(FrameSnapshots, RebuiltNewsListIsPaintedAnew) {
  const Shown before = Paint(kStates[0]);
  ASSERT_EQ(Paint(kStates[0]).pixels, before.pixels);  // kept by now

  // Same cards and pictures, another title in the centre.
  NewsList rebuilt = news_list;
  rebuilt[0].title = L"Outro título";
  ReleaseNews();
  news_list = std::move(rebuilt);
  const Shown after = Paint(kStates[0]);
  ExpectSame(PaintFresh(kStates[0]), after, "rebuilt list");
  EXPECT_NE(after.pixels, before.pixels);
}

TEST_F(FrameSnapshots, ASlideIsPaintedEveryFrameAndItsEndIsKeptAgain) {
  const State& s = kStates[0];
  Paint(s);
  ui.current_card = 1;
  ui.slide_direction = 1;
  ui.slide_start = kTestNow - 0.1;
  State moved = s;
  moved.current_card = 1;
  const Shown in_flight = Paint(moved);
  EXPECT_NE(ui.slide_direction, 0);
  // Side cards register no region during a slide.
  for (const HitRegion& r : in_flight.regions) EXPECT_TRUE(r.id != 22 && r.id != 23);
  ui.slide_start = kTestNow - 1;
  Paint(moved);  // ends the slide
  EXPECT_EQ(ui.slide_direction, 0);
  const Shown rested = Paint(moved);
  ExpectSame(PaintFresh(moved), rested, "after the slide");
}

}  // namespace
