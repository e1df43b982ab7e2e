#pragma once
// Every hit-region id of the window. A painter registers its rectangles under
// these, and the click dispatcher, the window procedure and the input rules
// read them back, so a button is a name here (inside its painter's rows of
// kHoverOwners below), a painter line and a rule line; a button of the
// status strip is a name here, its texts and a row of kStripButtons
// (window/strip_buttons.cpp).
// -1 is no region. Ranges are inclusive; a gap between them keeps room for
// the row to grow. Plain numbers, no platform headers: pure code uses them.
#include <cstdint>

// Top bar. The navigation row is home then register, wiki, shop, support;
// the community row discord, instagram, tiktok, youtube, facebook.
inline constexpr int32_t kHitHome = 1;
inline constexpr int32_t kHitNavFirst = 2;
inline constexpr int32_t kHitNavLast = 5;
inline constexpr int32_t kHitSocialFirst = 10;
inline constexpr int32_t kHitSocialLast = 14;
inline constexpr int32_t kHitMinimise = 20;
inline constexpr int32_t kHitClose = 21;

// News carousel: the side cards step it, the centre card opens its detail
// view through either of its two regions.
inline constexpr int32_t kHitCardLeft = 22;
inline constexpr int32_t kHitCardRight = 23;
inline constexpr int32_t kHitReadMore = 24;
inline constexpr int32_t kHitFeaturedCard = 25;
// Page dot of card j is kHitFirstDot + j.
inline constexpr int32_t kHitFirstDot = 30;
inline constexpr int32_t kHitLastDot = 49;

// Status panel controls; the buttons left of play are rows of kStripButtons.
inline constexpr int32_t kHitRepair = 50;
inline constexpr int32_t kHitLanguage = 51;
inline constexpr int32_t kHitOptions = 52;
inline constexpr int32_t kHitPlay = 53;
// The status line's "try again" after an offline, refused or failed run.
inline constexpr int32_t kHitTryAgain = 54;

// Language menu: entry i is kHitLanguageFirst + i, i the language's index.
inline constexpr int32_t kHitLanguageFirst = 60;
inline constexpr int32_t kHitLanguageLast = 65;

// Options panel, kOptionsFirstId..kOptionsLastId.
inline constexpr int32_t kOptionsFolderId = 70;
inline constexpr int32_t kOptionsCloseId = 71;
inline constexpr int32_t kOptionsResolutionId = 72;
inline constexpr int32_t kOptionsFullScreenId = 73;
inline constexpr int32_t kOptionsMusicId = 74;
inline constexpr int32_t kOptionsEffectsId = 75;
inline constexpr int32_t kOptionsShadowsId = 76;
inline constexpr int32_t kOptionsViewDistanceId = 77;
inline constexpr int32_t kOptionsRepairId = 78;
inline constexpr int32_t kOptionsDefaultsId = 79;
inline constexpr int32_t kOptionsSaveId = 80;
inline constexpr int32_t kOptionsFirstId = kOptionsFolderId;
inline constexpr int32_t kOptionsLastId = kOptionsSaveId;
// Entry i of the open dropdown list is kDropdownEntryFirstId + i; picks
// accept up to kDropdownEntryLastId.
inline constexpr int32_t kDropdownEntryFirstId = 100;
inline constexpr int32_t kDropdownEntryLastId = 149;

// News detail view.
inline constexpr int32_t kHitDetailClose = 200;
inline constexpr int32_t kHitDetailOpen = 201;

// Swallows clicks and hover under a modal layer; the cursor stays an arrow over it.
inline constexpr int32_t kModalBlocker = 300;

// Which painter draws each id lit under the mouse: the frame record gives a
// painter the hovered id only when it is one of these rows of its own
// (HoverFor), so hover over anything else leaves its kept picture valid.
// An id added inside a painter's rows needs nothing more here.
enum class HoverOwner : int32_t {
  kNone,
  kTopBar,
  kNewsCarousel,
  kStatusLine,
  kStripControls,
  kPlayButton,
  kLanguageMenu,
  kOptionsPanel,
  kNewsDetail,
};

struct HoverRows {
  int32_t first, last;  // inclusive
  HoverOwner owner;
};

inline constexpr HoverRows kHoverOwners[] = {
    {kHitHome, kHitClose, HoverOwner::kTopBar},
    {kHitReadMore, kHitReadMore, HoverOwner::kNewsCarousel},
    {kHitRepair, kHitOptions, HoverOwner::kStripControls},
    {kHitPlay, kHitPlay, HoverOwner::kPlayButton},
    {kHitTryAgain, kHitTryAgain, HoverOwner::kStatusLine},
    {kHitLanguageFirst, kHitLanguageLast, HoverOwner::kLanguageMenu},
    {kOptionsFirstId, kOptionsLastId, HoverOwner::kOptionsPanel},
    {kDropdownEntryFirstId, kDropdownEntryLastId, HoverOwner::kOptionsPanel},
    {kHitDetailClose, kHitDetailOpen, HoverOwner::kNewsDetail},
};

constexpr HoverOwner HoverOwnerOf(int32_t id) {
  for (const HoverRows& rows : kHoverOwners)
    if (id >= rows.first && id <= rows.last) return rows.owner;
  return HoverOwner::kNone;
}

// The hovered id when it is one of `owner`'s, else -1.
constexpr int32_t HoverFor(HoverOwner owner, int32_t hover_id) {
  return owner != HoverOwner::kNone && HoverOwnerOf(hover_id) == owner ? hover_id : -1;
}
