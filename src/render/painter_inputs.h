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
#include <vector>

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

// What the status strip says, before it is laid out (render/status_layout.h
// places it from these texts and the fonts). A situation is a headline with
// its dot, a detail beside it or a message under it, and at most one action.
struct StatusTextLine {
  Argb dot = 0;               // colour of the phase's dot
  std::wstring percent;       // empty: none (it is shown only while it counts progress)
  std::wstring headline;
  std::wstring detail;        // beside the headline, on its row; cut to fit
  std::wstring detail_path;   // the file path the detail names; the fitting keeps its name
  std::wstring message;       // under the headline, up to two lines: what happened
  std::wstring message_path;  // the file path the message names
  std::wstring size_line;     // under the track, left: "520 MB / 1.3 GB"; empty: none
  std::wstring speed;         // under the track, right: rate and time left; empty: none
  int32_t action_id = -1;     // a button at the text's end (its hit id); -1: none
  std::wstring action;        // its label
  bool action_hovered = false;
  bool operator==(const StatusTextLine&) const = default;
};

// One button of the strip left of the play button, as the window lists them
// (window/strip_buttons.cpp), in their order from left to right.
struct StripButtonInput {
  int32_t id = -1;
  const char* icon = nullptr;  // IconSet key; null: the language chooser (flag, code, chevron)
  bool enabled = true;
  bool lit = false;            // under the mouse, or its layer is open
  std::wstring hover_label;    // shown under it while the mouse is on it; empty: none
  bool operator==(const StripButtonInput&) const = default;
};

// The strip's buttons besides play.
struct StripControlsInput {
  int32_t language = 0;
  std::vector<StripButtonInput> buttons;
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
