// The pictures compiled into the executable (this test program carries the
// same resource script as the launcher).
#include <gtest/gtest.h>

#include <string>

#include "render/images.h"
#include "support/gdi_canvas.h"

namespace {

struct Size {
  UINT width, height;
};

Size SizeOf(Gdiplus::Bitmap* bitmap) { return Size{bitmap->GetWidth(), bitmap->GetHeight()}; }

TEST(EmbeddedImages, EveryPictureLoadsAtItsSize) {
  EnsureGdiplus();
  LoadEmbeddedImages();
  ASSERT_NE(background_image, nullptr);
  EXPECT_EQ(SizeOf(background_image.get()).width, 1000u);
  EXPECT_EQ(SizeOf(background_image.get()).height, 560u);
  for (const auto& news : news_images) {
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(SizeOf(news.get()).width, 432u);
    EXPECT_EQ(SizeOf(news.get()).height, 224u);
  }
  ASSERT_EQ(icon_set.size(), 24u);
  for (const auto& [key, bitmap] : icon_set) {
    ASSERT_NE(bitmap, nullptr) << key;
    const Size size = SizeOf(bitmap.get());
    Size expected{16, 16};
    if (key.rfind("s_", 0) == 0) expected = Size{17, 17};
    if (key.rfind("f_", 0) == 0) expected = Size{18, 12};
    EXPECT_EQ(size.width, expected.width) << key;
    EXPECT_EQ(size.height, expected.height) << key;
  }
  // The 480 x 360 picture no painter draws is there too.
  auto splash = LoadResourceBitmap(228);
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(SizeOf(splash.get()).width, 480u);
  EXPECT_EQ(SizeOf(splash.get()).height, 360u);
  ReleaseEmbeddedImages();
  EXPECT_EQ(background_image, nullptr);
  EXPECT_TRUE(icon_set.empty());
}

}  // namespace
