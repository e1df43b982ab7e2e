// The bottom strip: the update's progress and texts, then the track and the
// controls (status_panel_bar.cpp, status_panel_controls.cpp).
#include <bit>
#include <cstdint>
#include <string>

#include "render/fonts.h"
#include "render/frame_snapshots.h"
#include "render/hit_ids.h"
#include "render/hit_regions.h"
#include "render/painters.h"
#include "render/palette.h"
#include "render/status_panel_model.h"
#include "render/status_panel_parts.h"
#include "render/text.h"

using namespace Gdiplus;

namespace {

// The line's boxes lie between the separator (y 466) and the track (y 510),
// left of the repair icon; the controls and the play button right of it.
SnapshotCache<StatusTextLine> text_line_snapshot{{0, 467, 480, 43}, 4, {}};
// At rest the track shows only the fill, kept by its width bit for bit.
SnapshotCache<uint32_t> track_snapshot{{0, 510, 480, 50}, 2, {}};
SnapshotCache<StripControlsInput> controls_snapshot{{480, 467, 265, 93}, 16, {}};
// The glow takes a few dozen different looks in its cycle.
SnapshotCache<PlayButtonInput> play_button_snapshot{
    {kPlayButtonArea.x, kPlayButtonArea.y, kPlayButtonArea.width, kPlayButtonArea.height}, 64, {}};

// Gap between the detail and the action, and the action's reach around its
// text for the mouse.
constexpr float kActionGap = 12;
constexpr float kActionMargin = 4;

void PaintTextLine(Graphics& g, const StatusTextLine& line) {
  // Each piece is measured, so a wider percentage or headline pushes the rest.
  const float w1 = DrawLabel(g, line.percent, GetFont(true, 22, kFontRegular), Palette::TextLight,
                             38, 487, kAlignLeft, 0);
  const float w2 = DrawLabel(g, L"%", GetFont(true, 12, kFontRegular), Palette::TextLight, 38 + w1 + 2,
                             490, kAlignLeft, 0);
  const float dot_x = 38 + w1 + 16 + w2;
  SolidBrush dot{Color(line.dot)};
  g.FillEllipse(&dot, dot_x, 485.0f, 6.0f, 6.0f);

  const float w3 = DrawLabel(g, line.headline, GetFont(false, 9, kFontBold),
                             Palette::TextLight, dot_x + 11, 488, kAlignLeft, 0);
  const float detail_x = dot_x + 11 + w3 + 12;
  // The download keeps 90 pixels free for the speed line, shown or not.
  float detail_width = 470 - detail_x;
  if (line.speed_room) detail_width -= 90;
  if (!line.action.empty()) {
    // The action ends where the speed line would; the detail gives way to it.
    const Font* font = GetFont(false, 9, kFontBold);
    const float w = DrawLabel(g, line.action, font, line.action_hovered ? Palette::GoldLight : Palette::Gold,
                              470, 488, kAlignRight, 0);
    AddHitRegion(470 - w - kActionMargin, 478, w + 2 * kActionMargin, 20, kHitTryAgain);
    detail_width -= w + kActionGap;
  }
  // A failure names a file: the player needs its name above the rest, so the
  // sentence is fitted around it.
  const Font* detail_font = GetFont(false, 9, kFontRegular);
  if (line.fit_around_path)
    DrawLabelAroundPath(g, line.detail, line.detail_path, detail_font, Palette::TextMuted, detail_x, 488,
                        kAlignLeft, detail_width);
  else
    DrawLabel(g, line.detail, detail_font, Palette::TextMuted, detail_x, 488, kAlignLeft, detail_width);

  if (!line.speed.empty())
    DrawLabel(g, line.speed, GetFont(false, 8, kFontRegular), Palette::TextMuted, 470, 488, kAlignRight, 0);
}

}  // namespace

void PaintStatusPanel(Graphics& g, const StatusPanelInput& input, const PlayButtonInput& play) {
  PaintThroughSnapshot(g, text_line_snapshot, input.text, PaintTextLine);
  if (input.track.highlight || input.track.sweep) {
    PaintProgressTrack(g, input.track);  // moves in every frame
  } else {
    PaintThroughSnapshot(g, track_snapshot, std::bit_cast<uint32_t>(FillWidth(input.track.shown)),
                         [&input](Graphics& graphics, uint32_t) { PaintProgressTrack(graphics, input.track); });
  }
  PaintThroughSnapshot(g, controls_snapshot, input.controls, PaintStripControls);
  PaintPlayButtonArea(g, play);
}

void PaintPlayButtonArea(Graphics& g, const PlayButtonInput& input) {
  PaintThroughSnapshot(g, play_button_snapshot, input, PaintPlayButton);
}

bool RestorePlayButtonArea(HDC frame, const PlayButtonInput& input) {
  const Snapshot* kept = FindSnapshot(play_button_snapshot, input);
  return kept && RestoreSnapshotPixels(frame, play_button_snapshot.area, *kept);
}

void ReleaseStatusPanelSnapshots() {
  ReleaseSnapshots(text_line_snapshot);
  ReleaseSnapshots(track_snapshot);
  ReleaseSnapshots(controls_snapshot);
  ReleaseSnapshots(play_button_snapshot);
}
