#pragma once
// What the painters draw from: one plain record per painter, all of them
// joined in the one FrameRecord the window builds per tick from its state
// and one moment (src/window/frame_state.h). A painter reads its record and
// nothing else of the window's or the worker's state, so two equal records
// paint the same pixels and regions: the kept pictures are looked up by
// comparing records, and the frame is painted again only when its record
// differs from the one last painted. An input added to a record is part of
// the comparison without anyone listing it. Fill them with designated
// initializers: a field inserted in the middle then cannot shift the rest.
#include <array>
#include <cstdint>
#include <string>

#include "game/game_config.h"
#include "render/palette.h"

// The community row: discord, instagram, tiktok, youtube, facebook.
inline constexpr int kCommunityIconCount = 5;

struct TopBarInput {
  int32_t language = 0;
  int32_t hover_id = -1;                              // the bar's own regions only, else -1
  std::array<bool, kCommunityIconCount> linked = {};  // the icon's link is set
  bool operator==(const TopBarInput&) const = default;
};

// The carousel, at rest or where a slide has brought its cards. The cards
// are those of the news list the version names. Only a carousel at rest is
// kept; a sliding one differs in every frame.
struct NewsCarouselInput {
  uint32_t news_list_version = 0;
  int32_t current_card = 0;
  int32_t language = 0;
  bool read_more_hovered = false;
  int32_t slide_direction = 0;  // 0 at rest, also once a slide has run its time
  float slide_offset = 0;       // the cards' distance from their resting slots, 0 at rest
  bool operator==(const NewsCarouselInput&) const = default;
};

// The status strip's text line, made before it is drawn.
struct StatusTextLine {
  Argb dot = 0;                // colour of the phase's dot
  std::wstring percent;
  std::wstring headline;
  std::wstring detail;
  std::wstring detail_path;  // the file path the detail names; the fitting keeps its name
  std::wstring speed;  // download only; empty: no speed line
  std::wstring action;  // "try again" at the line's end, region kHitTryAgain; empty: none
  bool action_hovered = false;
  bool speed_room = false;        // the download keeps room for its speed line, shown or not
  bool fit_around_path = false;   // the detail names a file whose name must stay
  bool operator==(const StatusTextLine&) const = default;
};

// Repair icon, language chooser and options gear.
struct StripControlsInput {
  int32_t language = 0;
  int32_t hover_id = -1;  // the controls' own regions only, else -1
  bool running = false;   // the repair icon is disabled
  bool language_menu_open = false;
  bool options_open = false;
  bool operator==(const StripControlsInput&) const = default;
};

inline constexpr int kPlayGlowLayers = 4;

struct PlayButtonInput {
  int32_t language = 0;
  bool enabled = false;
  bool lit = false;                           // enabled and under the mouse
  std::array<uint8_t, kPlayGlowLayers> glow = {};  // alpha of layer n at [n - 1]; all 0 when disabled
  bool operator==(const PlayButtonInput&) const = default;
};

// The thin track under the text line. The highlight band and the sweep move
// with `elapsed`, which is 0 while neither is shown, so a track at rest
// compares equal from tick to tick.
struct ProgressTrackInput {
  float shown = 0;         // the eased progress, 0 to 1
  bool highlight = false;  // a band runs across the fill (the worker is busy)
  bool sweep = false;      // the connecting sweep runs
  double elapsed = 0;      // seconds since the interface started, while anything moves
  bool operator==(const ProgressTrackInput&) const = default;
};

// The strip but for the play button. The button's glow moves on a screen at
// rest, so the frame compares the button's record apart (its area may be
// composed alone).
struct StatusPanelInput {
  StatusTextLine text;
  ProgressTrackInput track;
  StripControlsInput controls;
  bool operator==(const StatusPanelInput&) const = default;
};

// The open layers; each is drawn only when open.
struct LanguageMenuInput {
  bool open = false;
  int32_t language = 0;   // the row marked current
  int32_t hover_id = -1;  // the menu's own rows only, else -1
  bool operator==(const LanguageMenuInput&) const = default;
};

struct OptionsPanelInput {
  bool open = false;
  int32_t language = 0;
  int32_t hover_id = -1;       // the panel's own regions only, else -1
  int32_t open_dropdown = -1;  // the field whose list is open
  GameOptions edit;            // the working copy the panel shows
  bool save_failed = false;    // the notice that SAVE could not write
  bool checking = false;       // a run is in progress: the repair button says so
  std::wstring patch_version;  // of the accepted manifest; empty: none
  bool operator==(const OptionsPanelInput&) const = default;
};

struct NewsDetailInput {
  int32_t card = -1;  // the card shown; -1: closed
  uint32_t news_list_version = 0;
  int32_t language = 0;
  int32_t hover_id = -1;  // the view's own buttons only, else -1
  bool operator==(const NewsDetailInput&) const = default;
};

// Everything the frame's picture outside the play button's area depends on.
struct FramePicture {
  TopBarInput top_bar;
  NewsCarouselInput carousel;
  StatusPanelInput status;
  LanguageMenuInput language_menu;
  OptionsPanelInput options;
  NewsDetailInput detail;
  bool operator==(const FramePicture&) const = default;
};

// One frame: what it shows as it stands at `now` (the window's seconds),
// the moment the window read once for the tick. Every animation is already
// resolved into the records (the glow's alphas, the slide's offset, the
// track's elapsed time), so painting reads no clock.
struct FrameRecord {
  double now = 0;
  FramePicture picture;
  PlayButtonInput play_button;
};
