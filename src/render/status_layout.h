#pragma once
// Where the pieces of the status strip go: laid out from what it says (the
// record of painter_inputs.h), the widths of its texts in their fonts and
// the buttons it shows, never from fixed places, so a longer text or another
// button makes its own room. Pure arithmetic of its inputs, no platform
// headers: tested natively with a table of cases.
//
//   left column (38 .. column right)                       buttons        play
//   [40 %] ● HEADLINE  detail, cut to fit     [ACTION]     🔧  🇵🇹 PT ⌄  ⚙   [ PLAY ]
//          message, wrapped to two lines
//   ═══════════════ track ══════════════════
//   520 MB / 1.3 GB               4.2 MB/s · 3:05          label of the hovered button
#include <cstdint>
#include <string>
#include <vector>

#include "render/painter_inputs.h"
#include "render/palette.h"
#include "render/text_fit.h"

// The play button, fixed at the strip's right end; everything else is laid
// out leftwards from it.
inline constexpr float kPlayX = 756, kPlayY = 480, kPlayW = 188, kPlayH = 42;

// The fonts of the strip's texts (render/status_panel.cpp maps them to real ones).
enum class StatusFont : int32_t {
  kPercent,      // display 22 regular
  kPercentSign,  // display 12 regular
  kHeadline,     // ui 9 bold
  kDetail,       // ui 9 regular
  kAction,       // ui 8.5 bold
  kSmall,        // ui 8 regular
  kButtonLabel,  // ui 8 bold: a button's hover label
};
inline constexpr int kStatusFontCount = 7;

// Width of a text in each of those fonts.
struct StatusFonts {
  TextWidthFn width[kStatusFontCount];
  float Width(StatusFont font, const std::wstring& text) const {
    return width[static_cast<int>(font)](text);
  }
};

// One label, already fitted: drawn as it stands with its anchor at (x, y),
// y the line's vertical centre, inside a box `box_width` wide.
struct PlacedLabel {
  std::wstring text;
  StatusFont font = StatusFont::kDetail;
  Argb colour = 0;
  float x = 0, y = 0;
  float box_width = 0;  // 0: no limit (the text is short by nature)
  int32_t align = 0;    // 0 left, 1 centre, 2 right (render/text.h's TextAlign)
  bool operator==(const PlacedLabel&) const = default;
};

struct PlacedBox {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PlacedBox&) const = default;
};

// The left column: texts, dot, the action's button and the track.
struct StatusLineLayout {
  std::vector<PlacedLabel> labels;       // above the track, in drawing order
  std::vector<PlacedLabel> under_track;  // sizes and speed: they change with every block
  bool dot = false;
  float dot_x = 0, dot_y = 0;  // the 6 x 6 dot's top-left corner
  int32_t action_id = -1;      // -1: no action button
  PlacedBox action;            // the button; its label is among `labels`
  PlacedBox track;             // 4 high
  int rows = 1;                // text rows above the track
};

// The left column for `line`, from x 38 to `column_right`.
StatusLineLayout LayOutStatusLine(const StatusTextLine& line, float column_right, const StatusFonts& fonts);

// The buttons left of the play button: their boxes, and where the hovered
// one's label goes.
struct StripButtonSlot {
  int32_t id = -1;
  PlacedBox box;
  float icon_x = 0, icon_y = 0;  // centre of the icon or of the chooser's code
};
struct StripButtonsLayout {
  std::vector<StripButtonSlot> slots;  // in the buttons' order
  float left = 0;                      // the leftmost button's left edge
  std::vector<PlacedLabel> labels;     // the hovered button's label, if it has one
};

// Right to left from the play button: an icon button is 28 wide, the
// language chooser 66, 6 apart. A hover label is centred under its button
// and kept between `labels_left` and the play button's area.
StripButtonsLayout LayOutStripButtons(const std::vector<StripButtonInput>& buttons, float labels_left,
                                      const StatusFonts& fonts);

// The right edge of the left column for buttons whose leftmost edge is at
// `buttons_left`: far enough from them for the mouse to tell them apart.
float ColumnRightOf(float buttons_left);

// The edges of the strip's parts, for the painter's kept pictures: the left
// column reaches from 0 to LeftPartRight, the buttons from there to the play
// button's area (x 745).
float LeftPartRight(float buttons_left);

// "520 MB / 1.3 GB": done and total in MB (2^20 bytes) below 1 GB (2^30),
// one decimal in GB from there on; done is shown at most as large as total.
std::wstring DownloadSizeText(uint64_t done, uint64_t total);
