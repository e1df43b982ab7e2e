#pragma once
// The game options dialog over the main window. It edits a copy of the live
// options; only SAVE writes that copy back and into config\valdor.cfg, every
// other way of closing drops it. Interface thread only.
//
// States and what moves between them (ids are hit regions):
//
//   closed     gear 52 (or the screenshot mode) -> OpenOptionsPanel -> open
//   open       72, 76, 77 -> list open; press on 74, 75 -> dragging;
//              71, 80 (once written), Escape -> closed; 80 that cannot
//              write stays open with a notice
//   list open  any click (a pick when it is on an entry), Escape -> open
//   dragging   button up, wherever the cursor is -> open
#include "game/game_config.h"
#include "render/options_panel_layout.h"

struct TrackRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// The panel's working copy; overwritten from the live options at every opening.
extern GameOptions edit_options;
// Tracks of the music (0) and effects (1) sliders where the panel's layout
// puts them (render/options_panel_layout.h), as the painter draws them.
extern TrackRect slider_tracks[2];

// Set when SAVE could not write the configuration file: the panel stays
// open with a notice until a SAVE succeeds or the panel is opened again.
extern bool options_save_failed;

// Copies the live options into edit_options and shows the panel. Leaves
// open_dropdown alone, so a caller may open a list with it.
void OpenOptionsPanel();

// A completed click while the panel or one of its lists is open. With a list
// open every click, -1 and 300 included, only closes it (picking the entry
// under it first).
void OptionsPanelClick(int id);

// Sets the music (74) or effects (75) volume of edit_options from the
// cursor's client x over that slider's painted track, in steps of 0.05.
void SetVolumeFromCursor(int slider_id, int x);
