#pragma once
// Frames as the window builds them, for tests that paint: a tick's record
// at the tests' fixed moment, and the carousel as a tick paints it.
#include "render/gdiplus_api.h"
#include "render/news_carousel.h"
#include "render/painter_inputs.h"
#include "render/painters.h"
#include "support/test_clock.h"
#include "window/frame_state.h"

// One tick of the window at `now`: the state moved on to that moment, then
// the frame's record, which is all a frame is painted from.
inline FrameRecord TickRecord(double now = kTestNow) {
  AdvanceFrameState(now);
  return FrameRecordAt(now);
}

// The carousel as it looks at `now`, and its slide ended when it has run its time.
inline void PaintNewsCarouselAt(Gdiplus::Graphics& g, double now) {
  PaintNewsCarousel(g, FrameRecordAt(now).picture.carousel);
  EndFinishedSlide(now);
}

// The status strip as a tick at `now` paints it: the bar eased by one step
// and the speed sampled first.
inline void PaintStatusPanelAt(Gdiplus::Graphics& g, double now) {
  const FrameRecord record = TickRecord(now);
  PaintStatusPanel(g, record.picture.status, record.play_button);
}
