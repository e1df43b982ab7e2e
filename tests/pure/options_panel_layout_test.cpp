// The options panel's arithmetic: slider steps, shown values, the open list.
#include "render/options_panel_layout.h"

#include <gtest/gtest.h>

#include <cfloat>

TEST(OptionsPanelLayout, CursorOnTrackGivesVolumeInSteps) {
  // The music track as painted: x 490, 198 wide.
  struct Case {
    int x;
    float volume;
  } cases[] = {
      {490 + 66, 0.35f},  // a third of the track
      {490, 0.0f},        {688, 1.0f},   {490 + 99, 0.5f},
      {2000, 1.0f},       {-300, 0.0f},  // dragged past either end, off the window
      {490 + 5, 0.05f},   // 0.0253: nearest step
      {490 + 4, 0.0f},    // 0.0202
  };
  for (const Case& c : cases) {
    float volume = -1;
    ASSERT_TRUE(VolumeAtCursor(490, 198, c.x, &volume)) << c.x;
    EXPECT_FLOAT_EQ(volume, c.volume) << c.x;
  }
  float untouched = 0.42f;
  EXPECT_FALSE(VolumeAtCursor(0, 0, 500, &untouched)) << "no track painted yet";
  EXPECT_FALSE(VolumeAtCursor(490, -5, 500, &untouched));
  EXPECT_FLOAT_EQ(untouched, 0.42f);
}

TEST(OptionsPanelLayout, VolumeShowsAsRoundedPercent) {
  struct Case {
    float volume;
    const wchar_t* text;
  } cases[] = {
      {0.05f, L"5%"},    {0.5f, L"50%"},  {0.35f, L"35%"}, {1.0f, L"100%"}, {0.0f, L"0%"},
      {1.7f, L"170%"},   // kept as the file gave it
      {0.125f, L"13%"},  // halves away from zero
      {-0.001f, L"0%"},  {-0.2f, L"-20%"},
  };
  for (const Case& c : cases) EXPECT_EQ(VolumePercentText(c.volume), c.text) << c.volume;
  // The file may hold anything up to the float range; it still reads as a number.
  const std::wstring huge = VolumePercentText(FLT_MAX);
  EXPECT_EQ(huge.back(), L'%');
  EXPECT_EQ(huge.substr(0, 4), L"3402");
}

TEST(OptionsPanelLayout, ValueAndVersionTexts) {
  EXPECT_EQ(ResolutionText(1920, 1080), L"1920 x 1080");
  EXPECT_EQ(ResolutionText(0, -768), L"0 x -768");
  EXPECT_EQ(VersionLineText(L"v2.0", L""), L"v2.0");
  EXPECT_EQ(VersionLineText(L"v2.0", L"0000.00.00-000"), L"v2.0 \u00B7 patch 0000.00.00-000");
}

TEST(OptionsPanelLayout, ListsOpenUnderTheirFieldWithAtMostNineEntries) {
  ResolutionList twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back({2560 - 100 * i, 1440 - 50 * i});
  GameOptions options;
  options.width = twelve[3].width;
  options.height = twelve[3].height;
  options.shadow_level = 4;
  options.fog_level = 1;

  struct Case {
    const char* name;
    int id;
    ResolutionList resolutions;
    GameOptions options;
    int row, count, shown, selected;
    float top, height;
  } cases[] = {
      {"twelve resolutions", kOptionsResolutionId, twelve, options, 0, 12, 9, 3, 144, 206},
      {"a single resolution", kOptionsResolutionId, {{1024, 768}}, options, 0, 1, 1, 0, 144, 30},
      {"configured pair not listed", kOptionsResolutionId, twelve, kDefaultGameOptions, 0, 12, 9, 0, 144,
       206},
      {"no resolutions at all", kOptionsResolutionId, {}, options, 0, 0, 0, 0, 144, 8},
      {"shadows", kOptionsShadowsId, twelve, options, 4, 6, 6, 4, 296, 140},
      {"view distance", kOptionsViewDistanceId, twelve, options, 5, 3, 3, 1, 334, 74},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropdownLayout list;
    ASSERT_TRUE(LayoutDropdown(c.id, c.options, c.resolutions, &list));
    EXPECT_EQ(list.row, c.row);
    EXPECT_EQ(list.count, c.count);
    EXPECT_EQ(list.shown, c.shown);
    EXPECT_EQ(list.selected, c.selected);
    EXPECT_FLOAT_EQ(list.top, c.top);
    EXPECT_FLOAT_EQ(list.height, c.height);
    EXPECT_FLOAT_EQ(DropdownEntryTop(list, 0), c.top + 4);
    if (list.shown > 0) {
      // The last entry ends 4 pixels above the list's bottom.
      EXPECT_FLOAT_EQ(DropdownEntryTop(list, list.shown - 1) + 22, c.top + c.height - 4);
    }
  }
  DropdownLayout untouched;
  for (int id : {-1, 73, 74, 80, 100}) EXPECT_FALSE(LayoutDropdown(id, options, twelve, &untouched)) << id;
}
