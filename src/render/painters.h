#pragma once
// The painters PaintFrame runs, in this order, every frame:
//
//   PaintTopBar        navigation, community icons, minimise and close   always
//   PaintNewsCarousel  news cards and page dots                          always
//   PaintStatusPanel   progress, status texts, repair, language, play    always
//   PaintLanguageMenu  language pop-up                                   ui.language_menu_open
//   PaintOptionsPanel  game options dialog                               ui.options_open
//   PaintNewsDetail    news card detail view                             ui.detail_card >= 0
//
// Each gets the frame's graphics object, already set to anti-aliasing, grid-fit
// anti-aliased text, high-quality bicubic interpolation and half pixel offset,
// with the background drawn. The kept ones (top bar, carousel, strip
// controls, play button, status text line) draw from their input record
// (painter_inputs.h; the carousel's in news_carousel.h, its cards through
// pictures of their own, news_card_pictures.h). The others read UiState,
// WorkerStatus, the news and the links themselves; the frame's time comes
// from the caller. They register
// their hit regions while they paint; a modal layer registers its
// ModalBlocker regions first.
#include <windows.h>

#include <optional>

#include "render/gdiplus_api.h"
#include "render/painter_inputs.h"

// The top bar from its record alone.
void PaintTopBar(Gdiplus::Graphics& g, const TopBarInput& input);

// The input records of the kept painters, filled from the shared state as it
// is now (two equal records paint the same pixels and regions, see
// frame_snapshots.h). The carousel has none while a slide runs, the status
// strip none while anything in it but the play button moves (the working
// phases' track, an easing bar).
TopBarInput TopBarInputNow();
std::optional<NewsCarouselInput> NewsCarouselInputNow(double now);
std::optional<StatusPanelInput> StatusPanelInputNow();

// The play button's area: only the background lies under it and only the
// button draws in it, its glow included. On a screen at rest its glow is the
// one thing that moves, so a tick may compose this area alone.
struct FrameArea {
  int x, y, width, height;
};
inline constexpr FrameArea kPlayButtonArea{745, 467, 255, 93};
// The button's record as the next frame would paint it, and the button
// painted through its kept pictures, as PaintStatusPanel paints it.
PlayButtonInput PlayButtonAreaInputNow(double now);
void PaintPlayButtonArea(Gdiplus::Graphics& g, double now);
// The button's kept picture for its record copied into `frame` with GDI alone
// (no regions registered); false when none is kept.
bool RestorePlayButtonArea(HDC frame, double now);

// Shutdown (with the back buffer): the status strip's kept pictures.
void ReleaseStatusPanelSnapshots();

// The eased bar and the speed sample move on by one frame at `now`.
void PaintStatusPanel(Gdiplus::Graphics& g, double now);
void PaintLanguageMenu(Gdiplus::Graphics& g);
void PaintOptionsPanel(Gdiplus::Graphics& g);
void PaintNewsDetail(Gdiplus::Graphics& g);

// The drawing modes every painter expects: anti-aliased shapes and text,
// high-quality bicubic pictures, half-pixel offset. Set once per frame.
void SetFrameGraphicsModes(Gdiplus::Graphics& g);
