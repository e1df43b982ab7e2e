// Start-up makes what the first frame needs on threads of its own while the
// window is created, and composes that frame before the window is shown:
// what the threads leave must be all the frame needs, and the window's
// first paint must show exactly the frame a paint would have composed.
#include <gtest/gtest.h>

#include "content/news.h"
#include "core/languages.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/news_card.h"
#include "render/news_card_pictures.h"
#include "render/news_pictures.h"
#include "support/frame_records.h"
#include "support/gdi_canvas.h"
#include "support/painter_scope.h"
#include "support/test_clock.h"
#include "window/startup_loads.h"
#include "window/ui_state.h"

namespace {

struct LoadsScope {
  LoadsScope() {
    EnsureGdiplus();
    ReleaseBackBuffer();  // the card pictures go with it
    ReleaseEmbeddedImages();
    ReleaseFonts();
    ui = UiState{};
    ui.start_time = ui.last_card_change = ui.speed_sample_time = kTestNow;
    LoadNews();
    LoadNewsPictures();
  }
  ~LoadsScope() {
    ReleaseBackBuffer();
    ReleaseNews();
    ClearHitRegions();
    // What every other test expects to find.
    CreateFontFamilies();
    LoadEmbeddedImages();
    ui = UiState{};
  }
};

TEST(StartupLoads, LeaveEverythingTheFirstFrameNeedsAndItsFirstPaintOnlyShowsIt) {
  LoadsScope scope;
  ASSERT_EQ(NewsCardCount(), 3);
  const FrameRecord record = FrameRecordAt(kTestNow);
  StartupLoads loads;
  StartStartupLoads(&loads, record.picture.carousel);
  FinishStartupLoads(&loads, nullptr);

  EXPECT_NE(DisplayFamily(), nullptr);
  EXPECT_NE(UiFamily(), nullptr);
  EXPECT_EQ(icon_set.size(), 24u);
  EXPECT_NE(background_image, nullptr);
  for (const auto& picture : news_images) EXPECT_NE(picture, nullptr);
  // The cards the first frame shows are painted already: card 0 in the
  // centre, cards 2 and 1 at its sides.
  const CardLook look{current_language.load(), false};
  EXPECT_FALSE(PrepareNewsCardPicture(0, true, look));
  EXPECT_FALSE(PrepareNewsCardPicture(2, false, look));
  EXPECT_FALSE(PrepareNewsCardPicture(1, false, look));

  // Composed for a window not yet shown: nothing reaches its context...
  GdiCanvas hidden(0xFFFFFF), shown(0xFFFFFF), fresh(0xFFFFFF);
  ComposeFrame(hidden.dc, record);
  EXPECT_EQ(DifferentPixels(hidden, GdiCanvas(0xFFFFFF), 0, 0, 1000, 560), 0);
  // ... and its first paint shows the very frame a paint composes anew.
  PaintFrame(shown.dc, record);
  const int regions = static_cast<int>(hit_regions.size());
  EXPECT_GT(regions, 0);
  ReleaseBackBuffer();
  PaintFrame(fresh.dc, record);
  EXPECT_EQ(DifferentPixels(shown, fresh, 0, 0, 1000, 560), 0);
  EXPECT_EQ(static_cast<int>(hit_regions.size()), regions);
}

}  // namespace
