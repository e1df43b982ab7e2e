#include "render/status_layout.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr float kColumnX = 38;
constexpr float kTrackX = 40;
constexpr float kTrackHeight = 4;
constexpr int kMaxMessageLines = 2;
// Rows are this far apart; a row's text is 9 pixels high.
constexpr float kRowPitch = 14;
// Anti-aliasing lays a faint fringe up to a pixel past a glyph's advance
// (render/text.cpp fits into its box less this much); fitting here the same
// way makes the painter's own fitting keep the text as it is.
constexpr float kInkAllowance = 1;
constexpr float kActionGap = 12;
constexpr float kActionPadding = 10;
constexpr float kActionHeight = 20;
constexpr float kIconButtonWidth = 28;
constexpr float kChooserWidth = 66;
constexpr float kButtonGap = 6;
constexpr float kButtonHeight = 28;
constexpr float kButtonsCentreY = 500;
constexpr float kHoverLabelY = 537;
// The play button's area (render/painters.h) starts here; nothing of the
// buttons left of it may reach into it.
constexpr float kPlayAreaLeft = 745;

constexpr Argb kMessageColour = Rgba(206, 192, 170, 255);

// Centres of the text rows above the track, and the track's top, for n rows:
// one row sits where the strip always had it; more rows start higher and,
// from three on, push the track down, so the block stays beside the play
// button (y 480 to 522).
float RowY(int rows, int row) {
  const float first = rows == 1 ? 488.0f : rows == 2 ? 481.0f : 478.0f;
  return first + kRowPitch * static_cast<float>(row);
}
float TrackY(int rows) { return std::max(510.0f, RowY(rows, rows - 1) + 15.0f); }

PlacedLabel Label(std::wstring text, StatusFont font, Argb colour, float x, float y, float box, int32_t align) {
  return PlacedLabel{std::move(text), font, colour, x, y, box, align};
}

TextWidthFn WidthIn(const StatusFonts& fonts, StatusFont font) { return fonts.width[static_cast<int>(font)]; }

}  // namespace

StatusLineLayout LayOutStatusLine(const StatusTextLine& line, float column_right, const StatusFonts& fonts) {
  StatusLineLayout layout;
  const bool action = line.action_id >= 0 && !line.action.empty();
  const float action_width = action ? fonts.Width(StatusFont::kAction, line.action) + 2 * kActionPadding : 0;
  // Texts end before the action's button, which ends the column.
  const float text_right = action ? column_right - action_width - kActionGap : column_right;

  // Where the headline's row puts the headline decides where the message
  // begins, so the row is measured first; the rows' heights come after.
  float x = kColumnX;
  float percent_width = 0, sign_width = 0;
  if (!line.percent.empty()) {
    percent_width = fonts.Width(StatusFont::kPercent, line.percent);
    sign_width = fonts.Width(StatusFont::kPercentSign, L"%");
    x = kColumnX + percent_width + 16 + sign_width;
  } else {
    x = kTrackX;
  }
  const float dot_x = x;
  const float headline_x = dot_x + 11;
  const float headline_width = fonts.Width(StatusFont::kHeadline, line.headline);
  const float detail_x = headline_x + headline_width + 12;

  // The message under the headline, wrapped, the file it names kept whole
  // as far as the room allows.
  std::vector<std::wstring> message;
  if (!line.message.empty())
    message = FitTextLinesAroundPath(line.message, line.message_path, text_right - headline_x - kInkAllowance,
                                     kMaxMessageLines, WidthIn(fonts, StatusFont::kDetail));
  layout.rows = 1 + static_cast<int>(message.size());
  const float row_y = RowY(layout.rows, 0);

  if (!line.percent.empty()) {
    layout.labels.push_back(Label(line.percent, StatusFont::kPercent, Palette::TextLight, kColumnX, row_y - 1, 0, 0));
    layout.labels.push_back(
        Label(L"%", StatusFont::kPercentSign, Palette::TextLight, kColumnX + percent_width + 2, row_y + 2, 0, 0));
  }
  layout.dot = true;
  layout.dot_x = dot_x;
  layout.dot_y = row_y - 3;
  layout.labels.push_back(Label(line.headline, StatusFont::kHeadline, Palette::TextLight, headline_x, row_y, 0, 0));
  if (!line.detail.empty()) {
    const float box = text_right - detail_x;
    const TextWidthFn width_of = WidthIn(fonts, StatusFont::kDetail);
    std::wstring shown = line.detail_path.empty()
                             ? FitTextLine(line.detail, box - kInkAllowance, width_of)
                             : FitTextLineAroundPath(line.detail, line.detail_path, box - kInkAllowance, width_of);
    if (box > 0 && !shown.empty())
      layout.labels.push_back(Label(std::move(shown), StatusFont::kDetail, Palette::TextMuted, detail_x, row_y,
                                    box, 0));
  }
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i].empty()) continue;
    layout.labels.push_back(Label(message[i], StatusFont::kDetail, kMessageColour, headline_x,
                                  RowY(layout.rows, static_cast<int>(i) + 1), text_right - headline_x, 0));
  }

  if (action) {
    // Beside all the rows, halfway down them.
    const float centre = (RowY(layout.rows, 0) + RowY(layout.rows, layout.rows - 1)) / 2;
    layout.action_id = line.action_id;
    layout.action = PlacedBox{column_right - action_width, centre - kActionHeight / 2, action_width, kActionHeight};
    layout.labels.push_back(Label(line.action, StatusFont::kAction,
                                  line.action_hovered ? Palette::TextLight : Palette::GoldLight,
                                  layout.action.x + action_width / 2, centre, 0, 1));
  }

  const float track_y = TrackY(layout.rows);
  layout.track = PlacedBox{kTrackX, track_y, column_right - kTrackX, kTrackHeight};
  const float under_track = track_y + kTrackHeight + 12;
  if (!line.size_line.empty())
    layout.under_track.push_back(
        Label(line.size_line, StatusFont::kSmall, Palette::TextMuted, kTrackX, under_track, 0, 0));
  if (!line.speed.empty())
    layout.under_track.push_back(
        Label(line.speed, StatusFont::kSmall, Palette::TextMuted, column_right, under_track, 0, 2));
  return layout;
}

StripButtonsLayout LayOutStripButtons(const std::vector<StripButtonInput>& buttons, float labels_left,
                                      const StatusFonts& fonts) {
  StripButtonsLayout layout;
  layout.slots.resize(buttons.size());
  float right = kPlayX - 14;
  for (size_t i = buttons.size(); i-- > 0;) {
    const float width = buttons[i].icon ? kIconButtonWidth : kChooserWidth;
    StripButtonSlot& slot = layout.slots[i];
    slot.id = buttons[i].id;
    slot.box = PlacedBox{right - width, kButtonsCentreY - kButtonHeight / 2, width, kButtonHeight};
    // The chooser's code sits between its flag and its chevron.
    slot.icon_x = buttons[i].icon ? right - width / 2 : right - width + 38;
    slot.icon_y = kButtonsCentreY;
    right -= width + kButtonGap;
  }
  layout.left = layout.slots.empty() ? kPlayX - 14 : layout.slots.front().box.x;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].hover_label.empty()) continue;
    const PlacedBox& box = layout.slots[i].box;
    const float width = fonts.Width(StatusFont::kButtonLabel, buttons[i].hover_label);
    const float room_right = kPlayAreaLeft - 3;
    float left = box.x + box.width / 2 - width / 2;
    left = std::max(labels_left, std::min(left, room_right - width - kInkAllowance));
    layout.labels.push_back(Label(buttons[i].hover_label, StatusFont::kButtonLabel, Palette::TextLight, left,
                                  kHoverLabelY, room_right - left, 0));
  }
  return layout;
}

float ColumnRightOf(float buttons_left) { return buttons_left - 16; }

float LeftPartRight(float buttons_left) { return buttons_left - 8; }

std::wstring DownloadSizeText(uint64_t done, uint64_t total) {
  constexpr double kMiB = 1048576.0, kGiB = 1073741824.0;
  done = std::min(done, total);
  wchar_t text[64];
  const auto amount = [](double bytes, wchar_t* out, size_t size) {
    if (bytes < kGiB) swprintf(out, size, L"%.0f MB", bytes / kMiB);
    else swprintf(out, size, L"%.1f GB", bytes / kGiB);
  };
  wchar_t a[24], b[24];
  amount(static_cast<double>(done), a, 24);
  amount(static_cast<double>(total), b, 24);
  swprintf(text, 64, L"%ls / %ls", a, b);
  return text;
}
