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
// with the background drawn. Everything else (UiState, WorkerStatus, the news,
// the links, NowSeconds) they read themselves. They register their hit regions
// while they paint; a modal layer registers its ModalBlocker regions first.
#include <string>

#include "render/gdiplus_api.h"

void PaintTopBar(Gdiplus::Graphics& g);

// Everything the top bar's and the resting carousel's pictures and regions
// depend on, written out; two frames with equal looks paint the same pixels
// (frame_snapshots.h). The carousel's look is empty while a slide runs.
std::wstring TopBarLook();
std::wstring NewsCarouselLook();
// The same for the status strip, but for the play button, as the next frame
// would paint it; empty while anything in it moves (the working phases'
// track, an easing bar).
std::wstring StatusPanelLook();

// The play button's area: only the background lies under it and only the
// button draws in it, its glow included. On a screen at rest its glow is the
// one thing that moves, so a tick may compose this area alone.
struct FrameArea {
  int x, y, width, height;
};
inline constexpr FrameArea kPlayButtonArea{745, 467, 255, 93};
// The button's look as the next frame would paint it (never empty), and the
// button painted through its kept pictures, as PaintStatusPanel paints it.
std::wstring PlayButtonAreaLook();
void PaintPlayButtonArea(Gdiplus::Graphics& g);
// The button's kept picture for its look copied into `frame` with GDI alone
// (no regions registered); false when none is kept.
bool RestorePlayButtonArea(HDC frame);

// Shutdown (with the back buffer): the status strip's kept pictures.
void ReleaseStatusPanelSnapshots();

void PaintNewsCarousel(Gdiplus::Graphics& g);
void PaintStatusPanel(Gdiplus::Graphics& g);
void PaintLanguageMenu(Gdiplus::Graphics& g);
void PaintOptionsPanel(Gdiplus::Graphics& g);
void PaintNewsDetail(Gdiplus::Graphics& g);

// The drawing modes every painter expects: anti-aliased shapes and text,
// high-quality bicubic pictures, half-pixel offset. Set once per frame.
void SetFrameGraphicsModes(Gdiplus::Graphics& g);
