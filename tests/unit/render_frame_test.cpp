// Frame composition into the back buffer and the copy to a target context.
#include <gtest/gtest.h>

#include "render/frame.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "support/gdi_canvas.h"
#include "support/test_clock.h"
#include "support/frame_records.h"

namespace {

struct FrameScope {
  FrameScope() { EnsureGdiplus(); }
  ~FrameScope() {
    ReleaseBackBuffer();
    background_image.reset();
    ClearHitRegions();
  }
};

TEST(PaintFrame, WithoutBackgroundEveryFrameIsTheFlatColourAndRegionsAreRebuilt) {
  FrameScope scope;
  background_image.reset();
  GdiCanvas target(0xFFFFFF);
  AddHitRegion(0, 0, 1000, 560, 21);  // left over from an earlier frame
  PaintFrame(target.dc, TickRecord());
  const HBITMAP first_buffer = back_buffer.bitmap;
  ASSERT_NE(first_buffer, nullptr);
  EXPECT_EQ(HitTest(500, 300), -1);
  for (auto [x, y] : {std::pair{0, 0}, {999, 559}, {500, 300}})
    EXPECT_EQ(target.At(x, y), Rgb(24, 12, 10));
  target.Fill(0xFFFFFF);
  PaintFrame(target.dc, TickRecord());
  EXPECT_EQ(back_buffer.bitmap, first_buffer);  // made once, reused
  EXPECT_EQ(target.At(500, 300), Rgb(24, 12, 10));
}

TEST(PaintFrame, BackgroundPictureIsDrawnFromItsCachedCopy) {
  FrameScope scope;
  // A picture with a known colour in two halves stands in for the artwork.
  background_image = std::make_unique<Gdiplus::Bitmap>(1000, 560, PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(background_image.get());
    Gdiplus::SolidBrush left(Gdiplus::Color(255, 40, 80, 120));
    Gdiplus::SolidBrush right(Gdiplus::Color(255, 200, 150, 100));
    g.FillRectangle(&left, 0, 0, 500, 560);
    g.FillRectangle(&right, 500, 0, 500, 560);
  }
  GdiCanvas target(0xFFFFFF);
  PaintFrame(target.dc, TickRecord());
  EXPECT_EQ(target.At(10, 10), Rgb(40, 80, 120));
  EXPECT_EQ(target.At(990, 550), Rgb(200, 150, 100));
  // Later frames use the cached copy, made once from the first picture.
  {
    Gdiplus::Graphics g(background_image.get());
    g.Clear(Gdiplus::Color(255, 0, 255, 0));
  }
  PaintFrame(target.dc, TickRecord());
  EXPECT_EQ(target.At(10, 10), Rgb(40, 80, 120));
}

TEST(PaintFrame, ReleasedBackBufferIsMadeAgainByTheNextFrame) {
  FrameScope scope;
  GdiCanvas target(0xFFFFFF);
  PaintFrame(target.dc, TickRecord());
  ReleaseBackBuffer();
  EXPECT_EQ(back_buffer.dc, nullptr);
  EXPECT_EQ(back_buffer.bitmap, nullptr);
  ReleaseBackBuffer();  // twice is harmless
  PaintFrame(target.dc, TickRecord());
  EXPECT_NE(back_buffer.bitmap, nullptr);
  EXPECT_EQ(target.At(500, 300), Rgb(24, 12, 10));
}

}  // namespace
