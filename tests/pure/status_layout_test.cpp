// The status strip's layout as arithmetic of its texts: fonts whose every
// character has one width, so each place can be worked out by hand.
#include "render/status_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pixels per character in each StatusFont, in its order.
constexpr float kPerCharacter[kStatusFontCount] = {12, 8, 6, 5, 6, 4, 5};

StatusFonts FixedFonts() {
  StatusFonts fonts;
  for (int i = 0; i < kStatusFontCount; ++i) {
    const float per = kPerCharacter[i];
    fonts.width[i] = [per](const std::wstring& text) { return per * static_cast<float>(text.size()); };
  }
  return fonts;
}

const PlacedLabel* Find(const StatusLineLayout& layout, const std::wstring& text) {
  for (const auto* labels : {&layout.labels, &layout.under_track})
    for (const PlacedLabel& label : *labels)
      if (label.text == text) return &label;
  return nullptr;
}

std::vector<const PlacedLabel*> LabelsIn(const StatusLineLayout& layout, StatusFont font, float y) {
  std::vector<const PlacedLabel*> found;
  for (const PlacedLabel& label : layout.labels)
    if (label.font == font && label.y == y) found.push_back(&label);
  return found;
}

StripButtonInput Button(int32_t id, const char* icon) {
  StripButtonInput button;
  button.id = id;
  button.icon = icon;
  return button;
}

constexpr float kRight = 592;  // the column's end with the three buttons of today

TEST(StatusLayout, RowsAndTrackFollowTheMessage) {
  const std::wstring one_line = L"Update skipped for safety.";
  // 5 px a character: a line of the message holds about 108 characters.
  const std::wstring two_lines(150, L'x');
  struct Case {
    const char* name;
    std::wstring message;
    int rows;
    float first_row, track_y;
  } cases[] = {
      {"no message: the one row of old", L"", 1, 488, 510},
      {"a message of one line", one_line, 2, 481, 510},
      {"a message of two lines pushes the track down", L"a " + two_lines + L" b", 3, 478, 521},
      {"never more than two lines", std::wstring(400, L'y'), 3, 478, 521},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusTextLine line;
    line.headline = L"ERROR";
    line.message = c.message;
    const StatusLineLayout layout = LayOutStatusLine(line, kRight, FixedFonts());
    EXPECT_EQ(layout.rows, c.rows);
    EXPECT_FLOAT_EQ(Find(layout, L"ERROR")->y, c.first_row);
    EXPECT_FLOAT_EQ(layout.track.y, c.track_y);
    EXPECT_FLOAT_EQ(layout.track.x, 40);
    EXPECT_FLOAT_EQ(layout.track.x + layout.track.width, kRight);
    EXPECT_FLOAT_EQ(layout.dot_y, c.first_row - 3);
    // The message's rows stand under the headline, 14 apart, within the column.
    for (int row = 1; row < c.rows; ++row) {
      const auto labels = LabelsIn(layout, StatusFont::kDetail, c.first_row + 14.0f * static_cast<float>(row));
      ASSERT_EQ(labels.size(), 1u) << row;
      EXPECT_FLOAT_EQ(labels[0]->x, Find(layout, L"ERROR")->x);
      EXPECT_LE(labels[0]->x + 5.0f * static_cast<float>(labels[0]->text.size()), kRight);
    }
  }
}

TEST(StatusLayout, PercentageDotHeadlineAndDetailPushEachOther) {
  StatusTextLine line;
  line.headline = L"CHECKING";  // 48 px
  line.detail = L"Checking files (1/2)";
  line.percent = L"100";  // 36 px, "%" 8 px
  StatusLineLayout layout = LayOutStatusLine(line, kRight, FixedFonts());
  EXPECT_FLOAT_EQ(Find(layout, L"100")->x, 38);
  EXPECT_FLOAT_EQ(Find(layout, L"%")->x, 38 + 36 + 2);
  EXPECT_FLOAT_EQ(layout.dot_x, 38 + 36 + 16 + 8);
  EXPECT_FLOAT_EQ(Find(layout, L"CHECKING")->x, layout.dot_x + 11);
  EXPECT_FLOAT_EQ(Find(layout, L"Checking files (1/2)")->x, layout.dot_x + 11 + 48 + 12);
  // Without a percentage the dot starts the column where the track does.
  line.percent.clear();
  layout = LayOutStatusLine(line, kRight, FixedFonts());
  EXPECT_EQ(Find(layout, L"%"), nullptr);
  EXPECT_FLOAT_EQ(layout.dot_x, 40);
}

TEST(StatusLayout, TheActionIsAButtonThatEndsTheColumnAndTheTextsMakeRoomForIt) {
  StatusTextLine line;
  line.headline = L"OFFLINE";
  line.detail = std::wstring(200, L'd');  // far too long for the row
  line.action_id = 54;
  line.action = L"TRY AGAIN";  // 54 px, 20 more around it
  StatusLineLayout layout = LayOutStatusLine(line, kRight, FixedFonts());
  EXPECT_EQ(layout.action_id, 54);
  EXPECT_FLOAT_EQ(layout.action.x + layout.action.width, kRight);
  EXPECT_FLOAT_EQ(layout.action.width, 54 + 20);
  EXPECT_FLOAT_EQ(layout.action.y + layout.action.height / 2, 488);  // beside the one row
  const PlacedLabel* label = Find(layout, L"TRY AGAIN");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->align, 1);
  EXPECT_FLOAT_EQ(label->x, layout.action.x + layout.action.width / 2);
  const auto detail = LabelsIn(layout, StatusFont::kDetail, 488);
  ASSERT_EQ(detail.size(), 1u);
  EXPECT_EQ(detail[0]->text.back(), kEllipsis);
  // The detail ends 12 px before the button, its ink allowance kept.
  EXPECT_FLOAT_EQ(detail[0]->x + detail[0]->box_width, layout.action.x - 12);
  EXPECT_LE(5.0f * static_cast<float>(detail[0]->text.size()), detail[0]->box_width - 1);
  // With a message as well, the button stands halfway down the rows.
  line.message = L"Why it failed.";
  layout = LayOutStatusLine(line, kRight, FixedFonts());
  EXPECT_FLOAT_EQ(layout.action.y + layout.action.height / 2, (481.0f + 495.0f) / 2);
  // No label, no button.
  line.action.clear();
  EXPECT_EQ(LayOutStatusLine(line, kRight, FixedFonts()).action_id, -1);
}

TEST(StatusLayout, AMessageKeepsItsFileNameAndDropsFoldersFirst) {
  const std::wstring path = L"data/terrain/highlands/northmarch/tile_set_northmarch_highlands_0001_winter.pck";
  StatusTextLine line;
  line.headline = L"FEHLER";
  line.action_id = 54;
  line.action = L"WIEDERHOLEN";
  line.message_path = path;
  line.message = L"Download von " + path + L" fehlgeschlagen (Datei unvollständig oder verändert).";
  // A narrow column: the path must lose folders to stand on one row.
  const StatusLineLayout layout = LayOutStatusLine(line, 480, FixedFonts());
  ASSERT_EQ(layout.rows, 3);
  std::wstring shown;
  for (const PlacedLabel* label : LabelsIn(layout, StatusFont::kDetail, 492)) shown += label->text;
  for (const PlacedLabel* label : LabelsIn(layout, StatusFont::kDetail, 506)) shown += L" " + label->text;
  EXPECT_NE(shown.find(L"tile_set_northmarch_highlands_0001_winter.pck"), std::wstring::npos) << shown.size();
  EXPECT_EQ(shown.find(L"data/terrain"), std::wstring::npos);
  EXPECT_NE(shown.find(L"\u2026/"), std::wstring::npos);
  EXPECT_NE(shown.find(L"(Datei unvollständig oder verändert)."), std::wstring::npos);
}

TEST(StatusLayout, SizesAndSpeedStandUnderTheTrackAtItsEnds) {
  StatusTextLine line;
  line.headline = L"DOWNLOADING";
  line.size_line = L"520 MB / 1.3 GB";
  line.speed = L"4.2 MB/s \u00b7 3:05";
  const StatusLineLayout layout = LayOutStatusLine(line, kRight, FixedFonts());
  const PlacedLabel* size = Find(layout, line.size_line);
  const PlacedLabel* speed = Find(layout, line.speed);
  ASSERT_NE(size, nullptr);
  ASSERT_NE(speed, nullptr);
  EXPECT_FLOAT_EQ(size->x, 40);
  EXPECT_EQ(speed->align, 2);
  EXPECT_FLOAT_EQ(speed->x, kRight);
  EXPECT_FLOAT_EQ(size->y, 510 + 4 + 12);
  EXPECT_FLOAT_EQ(speed->y, size->y);
}

TEST(StatusLayout, ButtonsStandRightToLeftFromPlayAndAnotherOneMakesRoom) {
  const StripButtonInput repair = Button(50, "repair"), chooser = Button(51, nullptr), gear = Button(52, "gear");
  StripButtonsLayout layout = LayOutStripButtons({repair, chooser, gear}, 0, FixedFonts());
  ASSERT_EQ(layout.slots.size(), 3u);
  const PlacedBox expected[] = {{608, 486, 28, 28}, {642, 486, 66, 28}, {714, 486, 28, 28}};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(layout.slots[i].box == expected[i]) << i;
  EXPECT_FLOAT_EQ(layout.slots[2].icon_x, 728);
  EXPECT_FLOAT_EQ(layout.slots[1].icon_x, 680);  // the chooser's code
  EXPECT_FLOAT_EQ(layout.left, 608);
  EXPECT_FLOAT_EQ(ColumnRightOf(layout.left), kRight);
  // A fourth button: the others keep their places right of it, the column gives way.
  const StripButtonInput extra = Button(55, "book");
  layout = LayOutStripButtons({extra, repair, chooser, gear}, 0, FixedFonts());
  EXPECT_TRUE(layout.slots[1].box == expected[0]);
  EXPECT_FLOAT_EQ(layout.left, 608 - 6 - 28);
  EXPECT_FLOAT_EQ(ColumnRightOf(layout.left), kRight - 34);
}

TEST(StatusLayout, AHoverLabelIsCentredUnderItsButtonWithinTheButtonsPart) {
  const StripButtonInput repair = Button(50, "repair"), chooser = Button(51, nullptr), gear = Button(52, "gear");
  struct Case {
    const char* name;
    int hovered;  // index
    std::wstring label;
    float left;
  } cases[] = {
      {"short, centred under the gear", 2, L"OPT", 728 - 7.5f},
      {"long, held off the play button's area", 2, std::wstring(25, L'o'), 742 - 125 - 1},
      {"long, held right of the text column", 0, std::wstring(25, L'r'), 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<StripButtonInput> buttons{repair, chooser, gear};
    buttons[c.hovered].hover_label = c.label;
    const StripButtonsLayout layout = LayOutStripButtons(buttons, 600, FixedFonts());
    ASSERT_EQ(layout.labels.size(), 1u);
    EXPECT_FLOAT_EQ(layout.labels[0].x, c.left);
    // Inside its box with the ink allowance, which ends before the play button's area.
    EXPECT_LE(5.0f * static_cast<float>(c.label.size()), layout.labels[0].box_width - 1);
    EXPECT_LE(layout.labels[0].x + layout.labels[0].box_width, 742);
    EXPECT_GT(layout.labels[0].y, 530);  // under the buttons, above the window's edge
    EXPECT_LT(layout.labels[0].y, 552);
  }
}

TEST(StatusLayout, DownloadSizes) {
  constexpr uint64_t kMiB = 1048576, kGiB = 1024 * kMiB;
  struct Case {
    uint64_t done, total;
    const wchar_t* text;
  } cases[] = {
      {0, 0, L"0 MB / 0 MB"},
      {520 * kMiB, 1300 * kMiB, L"520 MB / 1.3 GB"},
      {kGiB + kGiB / 2, 3 * kGiB, L"1.5 GB / 3.0 GB"},
      {200 * kMiB, 100 * kMiB, L"100 MB / 100 MB"},  // counters ahead of a total about to change
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadSizeText(c.done, c.total), c.text);
}

}  // namespace
