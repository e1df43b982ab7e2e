#include "render/frame.h"

#include <memory>
#include <optional>

#include "core/scoped_handle.h"
#include "render/frame_snapshots.h"
#include "render/gdiplus_api.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/news_card_pictures.h"
#include "render/news_carousel.h"
#include "render/painters.h"
#include "render/palette.h"

using namespace Gdiplus;

BackBuffer back_buffer;

namespace {

// Device-dependent copy of the background picture: drawing it is a plain
// blit, where the decoded picture would be converted on every frame.
std::unique_ptr<CachedBitmap> background_cache;

// The top band and the middle area as last painted. Nothing but the
// background lies under either, and their painters stay inside them: the
// top bar above the separator at y 66, the carousel's cards, shadows and
// dots above the status strip's first text box at y 467.
SnapshotCache<TopBarInput> top_bar_snapshot{{0, 0, kFrameWidth, 66}, 4, {}};
SnapshotCache<NewsCarouselInput> carousel_snapshot{{0, 66, kFrameWidth, 401}, 2, {}};
// The background as first drawn from its cached copy: a plain GDI copy of it
// costs a fraction of drawing the cached bitmap again.
// Its one input is that there is a picture.
SnapshotCache<bool> background_snapshot{{0, 0, kFrameWidth, kFrameHeight}, 1, {}};
// Whether the kept pictures were painted over the background picture or
// over the flat colour, which stands in while GDI+ refuses the cached copy.
bool snapshots_over_picture = false;

// The records of the frame on screen: of all of it but the play button's
// area (none while the flat colour stands in for the background picture,
// since each frame asks GDI+ for the picture again, and after a copy that
// showed only part of the frame), and of the button. The back buffer holds
// that frame; after ComposeFrame it is not on screen until the window's
// first paint copies it.
std::optional<FramePicture> painted_picture;
std::optional<PlayButtonInput> painted_play_button;

RECT AreaRect(const FrameArea& a) { return RECT{a.x, a.y, a.x + a.width, a.y + a.height}; }

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The play button's area alone, into a back buffer that holds the rest of
// the frame already: the button's kept picture where there is one (the glow
// soon has one for each of its steps), otherwise the background beneath it
// from the kept copy, then the button. False when there is no kept
// background to copy from.
bool PaintPlayButtonAreaOnly(const PlayButtonInput& play) {
  if (RestorePlayButtonArea(back_buffer.dc, play)) return true;
  if (background_snapshot.kept.empty()) return false;
  const FrameArea& a = kPlayButtonArea;
  {
    ScopedMemoryDc memory(CreateCompatibleDC(back_buffer.dc));
    if (!memory.dc) return false;
    ScopedSelection selected(memory.dc, background_snapshot.kept.front().snapshot.pixels);
    if (!selected.previous) return false;
    if (!BitBlt(back_buffer.dc, a.x, a.y, a.width, a.height, memory.dc, a.x, a.y, SRCCOPY)) return false;
  }
  // The regions on record are those of the frame on screen, the button's
  // among them, and its rectangle never moves: the ones it registers again
  // are dropped.
  const size_t regions = hit_regions.size();
  {
    Graphics g(back_buffer.dc);
    SetFrameGraphicsModes(g);
    PaintPlayButtonArea(g, play);
  }
  hit_regions.resize(regions);
  return true;
}

void ReleaseAllSnapshots() {
  ReleaseSnapshots(background_snapshot);
  ReleaseSnapshots(top_bar_snapshot);
  ReleaseSnapshots(carousel_snapshot);
  ReleaseStatusPanelSnapshots();
}

bool EnsureBackBuffer(HDC target) {
  if (back_buffer.dc) return true;
  ScopedMemoryDc dc(CreateCompatibleDC(target));
  if (!dc.dc) return false;
  ScopedGdiObject bitmap(CreateCompatibleBitmap(target, kFrameWidth, kFrameHeight));
  if (!bitmap.object) return false;
  // The back buffer keeps both until ReleaseBackBuffer.
  back_buffer.previous_bitmap = SelectObject(dc.dc, bitmap.object);
  back_buffer.bitmap = static_cast<HBITMAP>(bitmap.Release());
  back_buffer.dc = dc.dc;
  dc.dc = nullptr;
  return true;
}

void PaintBackground(Graphics& g) {
  if (!background_cache && background_image) {
    // GDI+ objects come from GdipAlloc, which answers null when out of memory.
    background_cache.reset(new CachedBitmap(background_image.get(), &g));
    // A cache GDI+ refuses holds no picture; the flat colour is better than
    // nothing, and the next frame asks again.
    if (background_cache && background_cache->GetLastStatus() != Ok) background_cache.reset();
  }
  if (snapshots_over_picture != (background_cache != nullptr)) {
    ReleaseAllSnapshots();
    snapshots_over_picture = background_cache != nullptr;
  }
  if (background_cache) {
    PaintThroughSnapshot(g, background_snapshot, true, [](Graphics& graphics, bool) {
      graphics.DrawCachedBitmap(background_cache.get(), 0, 0);
    });
    return;
  }
  SolidBrush flat{Color(Rgba(24, 12, 10, 255))};
  g.FillRectangle(&flat, 0, 0, kFrameWidth, kFrameHeight);
}

}  // namespace

void SetFrameGraphicsModes(Graphics& g) {
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
  g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
  g.SetPixelOffsetMode(PixelOffsetModeHalf);
}

namespace {

// The whole frame into the back buffer, its hit regions rebuilt.
void ComposeWholeFrame(const FrameRecord& record) {
  const FramePicture& picture = record.picture;
  ClearHitRegions();
  Graphics g(back_buffer.dc);
  PaintBackground(g);
  SetFrameGraphicsModes(g);

  // Stacking order of the picture and of the hit regions: each modal layer
  // lies over everything painted before it.
  PaintThroughSnapshot(g, top_bar_snapshot, picture.top_bar, PaintTopBar);
  // The carousel is kept only at rest; in flight it differs every frame.
  if (const std::optional<NewsCarouselInput> resting = Resting(picture.carousel)) {
    PaintThroughSnapshot(g, carousel_snapshot, *resting, PaintNewsCarousel);
  } else {
    PaintNewsCarousel(g, picture.carousel);
  }
  PaintStatusPanel(g, picture.status, record.play_button);
  if (picture.language_menu.open) PaintLanguageMenu(g, picture.language_menu);
  if (picture.options.open) PaintOptionsPanel(g, picture.options);
  if (picture.detail.card >= 0) PaintNewsDetail(g, picture.detail);
}

bool Composed(const FrameRecord& record) {
  return painted_picture == record.picture && painted_play_button == record.play_button;
}

}  // namespace

void PrepareFrameBackground(HDC target) {
  if (!EnsureBackBuffer(target)) return;
  Graphics g(back_buffer.dc);
  PaintBackground(g);
}

void ComposeFrame(HDC target, const FrameRecord& record) {
  if (!EnsureBackBuffer(target) || Composed(record)) return;
  ComposeWholeFrame(record);
  // On screen once the window's first paint copies it.
  if (background_cache) {
    painted_picture = record.picture;
  } else {
    painted_picture.reset();
  }
  painted_play_button = record.play_button;
}

void PaintFrame(HDC target, const FrameRecord& record, const RECT& shown) {
  if (!EnsureBackBuffer(target)) return;
  const FramePicture& picture = record.picture;
  if (Composed(record)) {
    // The back buffer holds this very frame (composed before the window was
    // shown, or the window uncovered): it is only copied.
    BitBlt(target, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, back_buffer.dc,
           shown.left, shown.top, SRCCOPY);
    return;
  }
  const RECT play_area = AreaRect(kPlayButtonArea);
  if (Inside(shown, play_area) && painted_picture == picture && PaintPlayButtonAreaOnly(record.play_button)) {
    BitBlt(target, play_area.left, play_area.top, kPlayButtonArea.width, kPlayButtonArea.height,
           back_buffer.dc, play_area.left, play_area.top, SRCCOPY);
    painted_play_button = record.play_button;
    return;
  }
  ComposeWholeFrame(record);
  BitBlt(target, 0, 0, kFrameWidth, kFrameHeight, back_buffer.dc, 0, 0, SRCCOPY);
  // Where the copy shows only part of the frame, the rest of the window may
  // hold an older one: the next tick paints it all.
  const bool whole = Inside(kWholeFrame, shown);
  if (whole && background_cache) {
    painted_picture = picture;
  } else {
    painted_picture.reset();
  }
  painted_play_button = record.play_button;
}

bool FrameAreaToRepaint(RECT& area, const FrameRecord& record) {
  if (!painted_picture || record.picture != painted_picture) {
    area = kWholeFrame;
    return true;
  }
  if (record.play_button == painted_play_button) return false;
  area = AreaRect(kPlayButtonArea);
  return true;
}

bool FrameUnchangedSincePainted(const FrameRecord& record) {
  RECT area;
  return !FrameAreaToRepaint(area, record);
}

void ReleaseBackBuffer() {
  painted_picture.reset();
  painted_play_button.reset();
  background_cache.reset();
  ReleaseAllSnapshots();
  ReleaseNewsCardPictures();
  if (!back_buffer.dc) return;
  SelectObject(back_buffer.dc, back_buffer.previous_bitmap);
  DeleteObject(back_buffer.bitmap);
  DeleteDC(back_buffer.dc);
  back_buffer = BackBuffer{};
}
