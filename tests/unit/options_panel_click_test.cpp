// The options panel's click rules: what a sequence of clicks leaves in the
// working copy, the live options, config\valdor.cfg and the panel's state.
#include "window/options_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/resolutions.h"
#include "support/game_options_print.h"
#include "support/temp_dir.h"
#include "update/worker_status.h"
#include "window/ui_state.h"

namespace {

// Puts back every global the panel touches.
struct PanelScope {
  GameFolderScope folder;
  GameOptions saved_live = game_options;
  GameOptions saved_edit = edit_options;
  ResolutionList saved_resolutions = resolution_list;
  UiState saved_ui = ui;
  TrackRect saved_tracks[2] = {slider_tracks[0], slider_tracks[1]};
  ~PanelScope() {
    options_save_failed = false;
    game_options = saved_live;
    edit_options = saved_edit;
    resolution_list = saved_resolutions;
    ui = saved_ui;
    slider_tracks[0] = saved_tracks[0];
    slider_tracks[1] = saved_tracks[1];
    worker_status.running = false;
    worker_status.repair_requested = false;
  }
};

std::string Line(const std::string& key, const std::string& value) { return key + "\t\t\t\t" + value + "\r\n"; }

// The game's own file before the panel opens: a setting the launcher does
// not know, a blank line, and a key it rewrites.
const std::string kOldFile = "GAMMA 1.2\r\n\r\nWIDTH 1280\r\nLANG_FONT big\r\n";

const GameOptions kLive{1280, 1024, true, 0.3f, 0.6f, 2, 1};

// A sequence step that is no click: the gear opening the panel again.
constexpr int kReopen = -1000;

}  // namespace

TEST(OptionsPanelClick, SequencesOfClicks) {
  const GameOptions defaults = kDefaultGameOptions;
  GameOptions first_resolution = kLive;
  first_resolution.width = 1920;
  first_resolution.height = 1080;
  GameOptions fourth_resolution = kLive;
  fourth_resolution.height = 720;
  GameOptions full_screen = kLive;
  full_screen.windowed = false;
  GameOptions shadow4 = kLive, shadow5 = kLive, fog0 = kLive, fog2 = kLive;
  shadow4.shadow_level = 4;
  shadow5.shadow_level = 5;
  fog0.fog_level = 0;
  fog2.fog_level = 2;
  const std::string saved_live_file = "GAMMA 1.2\r\n" + Line("WIDTH", "1280") + "LANG_FONT big\r\n" +
                                      Line("HEIGHT", "1024") + Line("WINDOWED", "1") +
                                      Line("SHADOW_LEVEL", "2") + Line("FOG_LEVEL", "1") +
                                      Line("MUSIC_VOLUME", "0.300") + Line("VOICE_VOLUME", "0.600");
  const std::string saved_first_file = "GAMMA 1.2\r\n" + Line("WIDTH", "1920") + "LANG_FONT big\r\n" +
                                       Line("HEIGHT", "1080") + Line("WINDOWED", "1") +
                                       Line("SHADOW_LEVEL", "2") + Line("FOG_LEVEL", "1") +
                                       Line("MUSIC_VOLUME", "0.300") + Line("VOICE_VOLUME", "0.600");

  struct Case {
    const char* name;
    int open_list;           // open_dropdown before the first click
    std::vector<int> steps;  // clicks, or kReopen
    GameOptions edit;        // expected afterwards
    GameOptions live;
    bool saved;              // false: the file still holds kOldFile
    std::string file;        // when saved
    bool panel_open;
    int list_after;
  } cases[] = {
      {"SAVE with the resolution list open only closes the list", 72, {80}, kLive, kLive, false, "",
       true, -1},
      {"a second SAVE saves", 72, {80, 80}, kLive, kLive, true, saved_live_file, false, -1},
      {"pick the first resolution, then SAVE", 72, {100, 80}, first_resolution, first_resolution, true,
       saved_first_file, false, -1},
      {"pick the fourth resolution", 72, {103}, fourth_resolution, kLive, false, "", true, -1},
      {"an entry beyond the resolution list changes nothing", 72, {104}, kLive, kLive, false, "", true,
       -1},
      {"so does the last entry id", 72, {149}, kLive, kLive, false, "", true, -1},
      {"shadow level 4", 76, {104}, shadow4, kLive, false, "", true, -1},
      {"a shadow entry past the levels gives the highest", 76, {149}, shadow5, kLive, false, "", true, -1},
      {"near view distance", 77, {100}, fog0, kLive, false, "", true, -1},
      {"a distance entry past the levels gives the farthest", 77, {108}, fog2, kLive, false, "", true, -1},
      {"a click beside the list closes it", 76, {-1}, kLive, kLive, false, "", true, -1},
      {"a click on the blocker closes it", 77, {300}, kLive, kLive, false, "", true, -1},
      {"the close button under a list only closes the list", 72, {71}, kLive, kLive, false, "", true, -1},
      {"a list entry id with no list open does nothing", -1, {100}, kLive, kLive, false, "", true, -1},
      {"the resolution field opens its list", -1, {72}, kLive, kLive, false, "", true, 72},
      {"the shadows field opens its list", -1, {76}, kLive, kLive, false, "", true, 76},
      {"the view distance field opens its list", -1, {77}, kLive, kLive, false, "", true, 77},
      {"the switch turns full screen on", -1, {73}, full_screen, kLive, false, "", true, -1},
      {"and off again", -1, {73, 73}, kLive, kLive, false, "", true, -1},
      {"DEFAULTS keeps the panel open and writes nothing", -1, {79}, defaults, kLive, false, "", true, -1},
      {"DEFAULTS then close writes nothing", -1, {79, 71}, defaults, kLive, false, "", false, -1},
      {"reopening shows the live values again", -1, {79, 71, kReopen}, kLive, kLive, false, "", true, -1},
      {"close drops the edits", -1, {73, 76, 105, 71}, GameOptions{1280, 1024, false, 0.3f, 0.6f, 5, 1},
       kLive, false, "", false, -1},
      {"the blocker and foreign ids do nothing", -1, {300, -1, 53, 81, 99}, kLive, kLive, false, "", true,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelScope scope;
    resolution_list = {{1920, 1080}, {1600, 900}, {1280, 1024}, {1280, 720}};
    game_options = kLive;
    ASSERT_TRUE(WriteFileBytes(GameConfigPath(), kOldFile));
    OpenOptionsPanel();
    ASSERT_TRUE(ui.options_open);
    ASSERT_EQ(edit_options, kLive);
    ui.open_dropdown = c.open_list;

    for (int step : c.steps) {
      if (step == kReopen) {
        OpenOptionsPanel();
      } else {
        OptionsPanelClick(step);
      }
    }

    EXPECT_EQ(edit_options, c.edit);
    EXPECT_EQ(game_options, c.live);
    EXPECT_EQ(ui.options_open, c.panel_open);
    EXPECT_EQ(ui.open_dropdown, c.list_after);
    std::string file;
    ASSERT_TRUE(ReadFileBytes(GameConfigPath(), &file));
    EXPECT_EQ(file, c.saved ? c.file : kOldFile);
  }
}

TEST(OptionsPanelClick, SaveThatCannotBeWrittenKeepsThePanelOpenWithANotice) {
  PanelScope scope;
  game_options = kLive;
  // A file where the folder config should be: nothing can be written.
  RemoveTree(ConfigDir());
  ASSERT_TRUE(WriteFileBytes(ConfigDir(), "not a folder"));
  OpenOptionsPanel();
  OptionsPanelClick(73);
  OptionsPanelClick(80);
  GameOptions edited = kLive;
  edited.windowed = false;
  // Nothing written: the live options stay what the file says, the panel
  // stays open with the edits and says so.
  EXPECT_EQ(game_options, kLive);
  EXPECT_EQ(edit_options, edited);
  EXPECT_TRUE(ui.options_open);
  EXPECT_TRUE(options_save_failed);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(ConfigDir(), &bytes));
  EXPECT_EQ(bytes, "not a folder");

  // Once the folder can be written, the same SAVE writes, closes and forgets the notice.
  ASSERT_TRUE(DeleteFileW(ConfigDir().c_str()));
  OptionsPanelClick(80);
  EXPECT_EQ(game_options, edited);
  EXPECT_FALSE(ui.options_open);
  EXPECT_FALSE(options_save_failed);
  ASSERT_TRUE(ReadFileBytes(GameConfigPath(), &bytes));

  // A notice left by a failed SAVE goes when the panel is opened again.
  options_save_failed = true;
  OpenOptionsPanel();
  EXPECT_FALSE(options_save_failed);
}

// The panel's repair is a rule of the click table (HandleClick), like the
// strip's: the panel itself leaves it alone.
TEST(OptionsPanelClick, RepairIsNotThePanelsOwn) {
  PanelScope scope;
  OpenOptionsPanel();
  ui.shown_progress = 0.7f;
  OptionsPanelClick(78);
  EXPECT_FALSE(worker_status.repair_requested.load());
  EXPECT_FLOAT_EQ(ui.shown_progress, 0.7f);
  EXPECT_TRUE(ui.options_open);
}

TEST(OptionsPanelClick, SliderFollowsItsOwnTrackOnlyOncePainted) {
  PanelScope scope;
  game_options = kLive;
  OpenOptionsPanel();
  slider_tracks[0] = TrackRect{};
  slider_tracks[1] = TrackRect{};
  SetVolumeFromCursor(74, 600);
  SetVolumeFromCursor(75, 600);
  EXPECT_EQ(edit_options, kLive) << "no paint yet: no track to measure against";

  slider_tracks[0] = TrackRect{490, 198, 198, 20};
  slider_tracks[1] = TrackRect{100, 236, 100, 20};
  SetVolumeFromCursor(74, 490 + 66);
  EXPECT_FLOAT_EQ(edit_options.music_volume, 0.35f);
  EXPECT_FLOAT_EQ(edit_options.voice_volume, 0.6f);
  SetVolumeFromCursor(75, 190);
  EXPECT_FLOAT_EQ(edit_options.voice_volume, 0.9f);
  EXPECT_FLOAT_EQ(edit_options.music_volume, 0.35f);
  SetVolumeFromCursor(73, 100);  // not a slider
  SetVolumeFromCursor(-1, 100);
  EXPECT_FLOAT_EQ(edit_options.music_volume, 0.35f);
  EXPECT_FLOAT_EQ(edit_options.voice_volume, 0.9f);
  EXPECT_EQ(game_options, kLive) << "the live options change only on SAVE";
}
