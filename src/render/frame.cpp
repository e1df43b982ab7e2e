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
#include "window/ui_state.h"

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
// area (none when that was moving, see FrameInputNow), and of the button
// (none when it changed while it was painted).
std::optional<FrameInput> painted_frame_input;
std::optional<PlayButtonInput> painted_play_button_input;

// Everything the frame's picture outside the play button's area depends on,
// from the parts' records: two frames with equal records and equal button
// records are the same pixels. None while any part moves, while a modal
// layer is open (the layers keep no records), and while the flat colour
// stands in for the background picture (each frame asks GDI+ for the
// picture again).
std::optional<FrameInput> FrameInputNow(double now) {
  if (!background_cache || ui.language_menu_open || ui.options_open || ui.detail_card >= 0)
    return std::nullopt;
  const std::optional<NewsCarouselInput> carousel = NewsCarouselInputNow(now);
  const std::optional<StatusPanelInput> status = StatusPanelInputNow();
  if (!carousel || !status) return std::nullopt;
  return FrameInput{TopBarInputNow(), *carousel, *status};
}

// The record the button had before it was painted, if painting left it so.
std::optional<PlayButtonInput> Unchanged(const PlayButtonInput& before, double now) {
  if (PlayButtonAreaInputNow(now) == before) return before;
  return std::nullopt;
}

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
bool PaintPlayButtonAreaOnly(double now) {
  if (RestorePlayButtonArea(back_buffer.dc, now)) return true;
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
    PaintPlayButtonArea(g, now);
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

void PaintFrame(HDC target, double now, const RECT& shown) {
  if (!EnsureBackBuffer(target)) return;
  // Painting moves some state on (the eased bar, a slide's end); a frame whose
  // record changed on the way is not one to compare the next tick with.
  const std::optional<FrameInput> input_before = FrameInputNow(now);
  const PlayButtonInput play_before = PlayButtonAreaInputNow(now);
  const RECT play_area = AreaRect(kPlayButtonArea);
  if (Inside(shown, play_area) && input_before && input_before == painted_frame_input &&
      PaintPlayButtonAreaOnly(now)) {
    BitBlt(target, play_area.left, play_area.top, kPlayButtonArea.width, kPlayButtonArea.height,
           back_buffer.dc, play_area.left, play_area.top, SRCCOPY);
    painted_play_button_input = Unchanged(play_before, now);
    return;
  }
  ClearHitRegions();
  {
    Graphics g(back_buffer.dc);
    PaintBackground(g);
    SetFrameGraphicsModes(g);

    // Stacking order of the picture and of the hit regions: each modal layer
    // lies over everything painted before it.
    PaintThroughSnapshot(g, top_bar_snapshot, TopBarInputNow(), PaintTopBar);
    // The carousel is kept only at rest; in flight it differs every frame.
    // A slide this frame shows at rest is over.
    const NewsCarouselInput carousel = NewsCarouselInputAt(now);
    if (const std::optional<NewsCarouselInput> resting = Resting(carousel)) {
      PaintThroughSnapshot(g, carousel_snapshot, *resting, PaintNewsCarousel);
    } else {
      PaintNewsCarousel(g, carousel);
    }
    EndFinishedSlide(carousel);
    PaintStatusPanel(g, now);
    if (ui.language_menu_open) PaintLanguageMenu(g);
    if (ui.options_open) PaintOptionsPanel(g);
    if (ui.detail_card >= 0) PaintNewsDetail(g);
  }
  BitBlt(target, 0, 0, kFrameWidth, kFrameHeight, back_buffer.dc, 0, 0, SRCCOPY);
  // Where the copy shows only part of the frame, the rest of the window may
  // hold an older one: the next tick paints it all.
  const bool whole = Inside(kWholeFrame, shown);
  const std::optional<FrameInput> input_after = FrameInputNow(now);
  painted_frame_input = whole && input_before == input_after ? input_after : std::nullopt;
  painted_play_button_input = Unchanged(play_before, now);
}

bool FrameAreaToRepaint(RECT& area, double now) {
  if (!painted_frame_input || FrameInputNow(now) != painted_frame_input) {
    area = kWholeFrame;
    return true;
  }
  if (PlayButtonAreaInputNow(now) == painted_play_button_input) return false;
  area = AreaRect(kPlayButtonArea);
  return true;
}

bool FrameUnchangedSincePainted(double now) {
  RECT area;
  return !FrameAreaToRepaint(area, now);
}

void ReleaseBackBuffer() {
  painted_frame_input.reset();
  painted_play_button_input.reset();
  background_cache.reset();
  ReleaseAllSnapshots();
  ReleaseNewsCardPictures();
  if (!back_buffer.dc) return;
  SelectObject(back_buffer.dc, back_buffer.previous_bitmap);
  DeleteObject(back_buffer.bitmap);
  DeleteDC(back_buffer.dc);
  back_buffer = BackBuffer{};
}
