// The bottom strip: the buttons left of play are laid out first, from the
// right; the text column takes the room left of them (render/status_layout.h).
// Each part draws through a picture kept by its record.
#include <bit>
#include <cstdint>
#include <string>

#include "render/fonts.h"
#include "render/frame.h"
#include "render/frame_snapshots.h"
#include "render/hit_regions.h"
#include "render/painters.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "render/status_layout.h"
#include "render/status_panel_model.h"
#include "render/status_panel_parts.h"
#include "render/text.h"

using namespace Gdiplus;

namespace {

// The text column, the track when it stands still, and the buttons; their
// areas follow the layout (SetArea), and the play button's area is fixed.
SnapshotCache<StatusTextLine> text_snapshot{{}, 4, {}};
struct StillTrack {
  uint32_t fill_bits = 0;
  PlacedBox box;
  bool operator==(const StillTrack&) const = default;
};
SnapshotCache<StillTrack> track_snapshot{{}, 2, {}};

SnapshotCache<StripControlsInput> controls_snapshot{{}, 16, {}};
// The glow takes a few dozen different looks in its cycle.
SnapshotCache<PlayButtonInput> play_button_snapshot{
    {kPlayButtonArea.x, kPlayButtonArea.y, kPlayButtonArea.width, kPlayButtonArea.height}, 64, {}};

template <typename Input>
void SetArea(SnapshotCache<Input>& cache, const SnapshotArea& area) {
  if (cache.area.x == area.x && cache.area.y == area.y && cache.area.width == area.width &&
      cache.area.height == area.height)
    return;
  ReleaseSnapshots(cache);  // pictures of another place
  cache.area = area;
}

// The layouts of the last frame: a strip whose record and fonts are the same
// is laid out the same.
struct KeptLayouts {
  uint32_t font_generation = 0;
  bool known = false;
  StripControlsInput controls;
  StripButtonsLayout buttons;
  StatusTextLine text;
  StatusLineLayout line;
};
KeptLayouts kept;

void PaintActionButton(Graphics& g, const PlacedBox& box, bool hovered) {
  FillRoundedRect(g, hovered ? Rgba(112, 54, 38, 255) : Rgba(72, 36, 28, 255), box.x, box.y, box.width, box.height,
                  3);
  StrokeRoundedRect(g, hovered ? Palette::GoldLight : Palette::Gold, box.x, box.y, box.width, box.height, 3, 1);
}

void PaintTextColumn(Graphics& g, const StatusTextLine& line, const StatusLineLayout& layout) {
  if (layout.action_id >= 0) PaintActionButton(g, layout.action, line.action_hovered);
  if (layout.dot) {
    SolidBrush dot{Color(line.dot)};
    g.FillEllipse(&dot, layout.dot_x, layout.dot_y, 6.0f, 6.0f);
  }
  for (const PlacedLabel& label : layout.labels) DrawPlacedLabel(g, label);
  for (const PlacedLabel& label : layout.under_track) DrawPlacedLabel(g, label);
  // The mouse finds the button by its face and a little around it.
  if (layout.action_id >= 0)
    AddHitRegion(layout.action.x - 3, layout.action.y - 3, layout.action.width + 6, layout.action.height + 6,
                 layout.action_id);
}

}  // namespace

const Font* StatusFontOf(StatusFont font) {
  switch (font) {
    case StatusFont::kPercent: return GetFont(true, 22, kFontRegular);
    case StatusFont::kPercentSign: return GetFont(true, 12, kFontRegular);
    case StatusFont::kHeadline: return GetFont(false, 9, kFontBold);
    case StatusFont::kDetail: return GetFont(false, 9, kFontRegular);
    case StatusFont::kAction: return GetFont(false, 8.5f, kFontBold);
    case StatusFont::kSmall: return GetFont(false, 8, kFontRegular);
    case StatusFont::kButtonLabel: return GetFont(false, 8, kFontBold);
  }
  return GetFont(false, 9, kFontRegular);
}

StatusFonts StatusFontsIn(Graphics& g) {
  StatusFonts fonts;
  for (int i = 0; i < kStatusFontCount; ++i) {
    const Font* font = StatusFontOf(static_cast<StatusFont>(i));
    fonts.width[i] = [&g, font](const std::wstring& text) { return TextWidth(g, text, font); };
  }
  return fonts;
}

void DrawPlacedLabel(Graphics& g, const PlacedLabel& label) {
  DrawLabel(g, label.text, StatusFontOf(label.font), label.colour, label.x, label.y, label.align, label.box_width);
}

void PaintStatusPanel(Graphics& g, const StatusPanelInput& input, const PlayButtonInput& play) {
  if (!kept.known || kept.font_generation != FontGeneration() || !(kept.controls == input.controls) ||
      !(kept.text == input.text)) {
    const StatusFonts fonts = StatusFontsIn(g);
    const bool controls_changed = !kept.known || kept.font_generation != FontGeneration() ||
                                  !(kept.controls == input.controls);
    if (controls_changed) {
      // Labels start right of the text column's part, whatever the buttons' place.
      const StripButtonsLayout first = LayOutStripButtons(input.controls.buttons, 0, fonts);
      kept.buttons = LayOutStripButtons(input.controls.buttons, LeftPartRight(first.left) + 2, fonts);
      kept.controls = input.controls;
    }
    kept.line = LayOutStatusLine(input.text, ColumnRightOf(kept.buttons.left), fonts);
    kept.text = input.text;
    kept.font_generation = FontGeneration();
    kept.known = true;
  }
  const StatusLineLayout& line = kept.line;
  const int left_right = static_cast<int>(LeftPartRight(kept.buttons.left));
  SetArea(text_snapshot, {0, 467, left_right, kFrameHeight - 467});
  SetArea(controls_snapshot, {left_right, 467, kPlayButtonArea.x - left_right, kFrameHeight - 467});
  SetArea(track_snapshot, {0, static_cast<int>(line.track.y) - 2, left_right, static_cast<int>(line.track.height) + 4});

  // The column draws nothing in the track's rows: its kept picture holds
  // the background there, and the track, moving or kept, goes over it. Its
  // sizes under the track change only with the speed's samples.
  PaintThroughSnapshot(g, text_snapshot, input.text,
                       [&line](Graphics& graphics, const StatusTextLine& text) { PaintTextColumn(graphics, text, line); });
  if (input.track.highlight || input.track.sweep) {
    PaintProgressTrack(g, input.track, line.track);  // moves in every frame
  } else {
    // At rest the track shows only the fill, kept by its width bit for bit.
    const StillTrack still{std::bit_cast<uint32_t>(FillWidth(input.track.shown, line.track.width)), line.track};
    PaintThroughSnapshot(g, track_snapshot, still,
                         [&input](Graphics& graphics, const StillTrack& track) {
                           PaintProgressTrack(graphics, input.track, track.box);
                         });
  }
  const StripButtonsLayout& buttons = kept.buttons;
  PaintThroughSnapshot(g, controls_snapshot, input.controls,
                       [&buttons](Graphics& graphics, const StripControlsInput& controls) {
                         PaintStripButtons(graphics, controls, buttons);
                       });
  PaintPlayButtonArea(g, play);
}

void PaintPlayButtonArea(Graphics& g, const PlayButtonInput& input) {
  PaintThroughSnapshot(g, play_button_snapshot, input, PaintPlayButton);
}

bool RestorePlayButtonArea(HDC frame, const PlayButtonInput& input) {
  const Snapshot* found = FindSnapshot(play_button_snapshot, input);
  return found && RestoreSnapshotPixels(frame, play_button_snapshot.area, *found);
}

void ReleaseStatusPanelSnapshots() {
  ReleaseSnapshots(text_snapshot);
  ReleaseSnapshots(track_snapshot);
  ReleaseSnapshots(controls_snapshot);
  ReleaseSnapshots(play_button_snapshot);
  kept = KeptLayouts{};
}
