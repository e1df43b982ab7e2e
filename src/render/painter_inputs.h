#pragma once
// What each kept painter (frame_snapshots.h) draws from: one plain record per
// painter, filled by one function from the shared state just before the
// painter runs. The painter reads its record and nothing else of that state,
// so two equal records paint the same pixels and regions, and the kept
// pictures are looked up by comparing records. An input added to a record
// is part of the comparison without anyone listing it.
#include <array>
#include <cstdint>
#include <string>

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
  int32_t phase = 0;
  std::wstring percent;
  std::wstring headline;
  std::wstring detail;
  std::wstring detail_path;  // the file path the detail names; the fitting keeps its name
  std::wstring speed;  // download only; empty: no speed line
  std::wstring action;  // "try again" at the line's end, region kHitTryAgain; empty: none
  bool action_hovered = false;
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

// The strip but for the play button, as the next frame would paint it, while
// nothing in it moves. The button's glow moves on a screen at rest, so the
// frame compares the button's record apart (its area may be composed alone).
struct StatusPanelInput {
  StatusTextLine text;
  uint32_t fill_width_bits = 0;  // the track's fill width, bit for bit
  StripControlsInput controls;
  bool operator==(const StatusPanelInput&) const = default;
};

// Everything the frame's picture outside the play button's area depends on
// while it stands still.
struct FrameInput {
  TopBarInput top_bar;
  NewsCarouselInput carousel;
  StatusPanelInput status;
  bool operator==(const FrameInput&) const = default;
};
