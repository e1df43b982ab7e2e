// The pictures compiled into the executable (this test program carries the
// same resource script as the launcher).
#include <gtest/gtest.h>

#include <string>

#include "content/text_file.h"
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

// The icons are cut from one sheet (resources/images/glyphs.png) by the
// launcher's own table of widths: each must be, pixel for pixel, the single
// picture it was made from, or the sheet and the table have drifted apart.
TEST(EmbeddedImages, EachIconIsItsOwnPictureCutFromTheSheet) {
  EnsureGdiplus();
  LoadEmbeddedIcons();
  const std::wstring images = Utf8ToWide(KORVAN_TEST_SOURCE_DIR) + L"/resources/images/";
  ASSERT_EQ(icon_set.size(), 24u);
  for (const auto& [key, icon] : icon_set) {
    std::wstring file = L"icon_" + Utf8ToWide(key) + L".png";
    if (key.rfind("s_", 0) == 0) file = L"social_" + Utf8ToWide(key.substr(2)) + L".png";
    if (key.rfind("f_", 0) == 0) file = L"flag_" + Utf8ToWide(key.substr(2)) + L".png";
    Gdiplus::Bitmap single((images + file).c_str());
    ASSERT_EQ(single.GetLastStatus(), Gdiplus::Ok) << key;
    ASSERT_NE(icon, nullptr) << key;
    ASSERT_EQ(icon->GetWidth(), single.GetWidth()) << key;
    ASSERT_EQ(icon->GetHeight(), single.GetHeight()) << key;
    int differing = 0;
    for (UINT y = 0; y < single.GetHeight(); ++y) {
      for (UINT x = 0; x < single.GetWidth(); ++x) {
        Gdiplus::Color a, b;
        icon->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &a);
        single.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &b);
        if (a.GetValue() != b.GetValue()) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << key;
  }
  ReleaseEmbeddedImages();
}

}  // namespace
