#pragma once
// The painters PaintFrame runs, in this order, every frame:
//
//   PaintTopBar        navigation, community icons, minimise and close   always
//   PaintNewsCarousel  news cards and page dots                          always
//   PaintStatusPanel   progress, status texts, repair, language, play    always
//   PaintLanguageMenu  language pop-up                                   language_menu.open
//   PaintOptionsPanel  game options dialog                               options.open
//   PaintNewsDetail    news card detail view                             detail.card >= 0
//
// Each gets the frame's graphics object, already set to anti-aliasing, grid-fit
// anti-aliased text, high-quality bicubic interpolation and half pixel offset,
// with the background drawn, and its part of the frame's record
// (painter_inputs.h). It reads that record and nothing else of the window's
// or the worker's state, and moves no state on: the window has done that
// before it built the record. The kept ones (top bar, carousel, the parts of
// the status strip) draw through pictures kept by their records
// (frame_snapshots.h; the cards through pictures of their own,
// news_card_pictures.h). They register their hit regions while they paint;
// a modal layer registers its ModalBlocker regions first.
#include <windows.h>

#include "render/gdiplus_api.h"
#include "render/painter_inputs.h"

// The top bar from its record alone.
void PaintTopBar(Gdiplus::Graphics& g, const TopBarInput& input);

// The play button's area: only the background lies under it and only the
// button draws in it, its glow included. On a screen at rest its glow is the
// one thing that moves, so a tick may compose this area alone.
struct FrameArea {
  int x, y, width, height;
};
inline constexpr FrameArea kPlayButtonArea{745, 467, 255, 93};
// The button painted through its kept pictures, as PaintStatusPanel paints it.
void PaintPlayButtonArea(Gdiplus::Graphics& g, const PlayButtonInput& input);
// The button's kept picture for its record copied into `frame` with GDI alone
// (no regions registered); false when none is kept.
bool RestorePlayButtonArea(HDC frame, const PlayButtonInput& input);

// Shutdown (with the back buffer): the status strip's kept pictures.
void ReleaseStatusPanelSnapshots();

void PaintStatusPanel(Gdiplus::Graphics& g, const StatusPanelInput& input, const PlayButtonInput& play);
void PaintLanguageMenu(Gdiplus::Graphics& g, const LanguageMenuInput& input);
void PaintOptionsPanel(Gdiplus::Graphics& g, const OptionsPanelInput& input);
void PaintNewsDetail(Gdiplus::Graphics& g, const NewsDetailInput& input);

// The drawing modes every painter expects: anti-aliased shapes and text,
// high-quality bicubic pictures, half-pixel offset. Set once per frame.
void SetFrameGraphicsModes(Gdiplus::Graphics& g);
