// The configuration file on disk: loading at start-up, saving without ever
// losing the old content, and the compaction before a game start.
#include "game/game_config.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/resolutions.h"
#include "support/game_options_print.h"
#include "support/temp_dir.h"

namespace {

// A game folder of its own, and the live options and resolutions put back.
struct GameConfigScope {
  GameFolderScope folder;
  // These initialisers run before the constructor body, so the copies hold the values from before
  // the defaults go in. The destructor also puts them back when a failed ASSERT leaves a test
  // early.
  GameOptions saved_options = game_options;
  ResolutionList saved_resolutions = resolution_list;
  GameConfigScope() { game_options = kDefaultGameOptions; }
  ~GameConfigScope() {
    game_options = saved_options;
    resolution_list = saved_resolutions;
  }
};

// The form in which a save writes its own keys: four tabs before the value and CR LF after it.
// Lines kept from the old file have no such padding.
std::string Line(const std::string& key, const std::string& value) { return key + "\t\t\t\t" + value + "\r\n"; }

// ASSERT macros work only in void functions, so a failed read is recorded with EXPECT and the
// caller still goes on to its comparison.
std::string FileText(const std::wstring& path) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(path, &bytes));
  return bytes;
}

bool Listed(const DisplayResolution& r) {
  return std::find(resolution_list.begin(), resolution_list.end(), r) != resolution_list.end();
}

}  // namespace

TEST(GameConfig, PathIsBelowTheGameFolder) {
  GameConfigScope scope;
  EXPECT_EQ(GameConfigPath(), scope.folder.dir.path + L"\\config\\valdor.cfg");
}

TEST(GameConfig, MissingFileKeepsDefaultsAndListsTheirResolution) {
  GameConfigScope scope;
  LoadGameOptions();
  EXPECT_EQ(game_options, kDefaultGameOptions);
  EXPECT_TRUE(Listed({1024, 768}));
  for (size_t i = 1; i < resolution_list.size(); ++i) {
    const DisplayResolution& a = resolution_list[i - 1];
    const DisplayResolution& b = resolution_list[i];
    // The key puts width before height while heights stay below 10000: 1024x768 gives 10240768,
    // above 10240600 for 1024x600. The strict comparison also rejects duplicates.
    EXPECT_GT(int64_t{a.width} * 10000 + a.height, int64_t{b.width} * 10000 + b.height);
  }
}

TEST(GameConfig, LoadsTheFileAndListsItsResolution) {
  GameConfigScope scope;
  ASSERT_TRUE(WriteFileBytes(GameConfigPath(),
                             "WIDTH 1234\r\nHEIGHT 567\r\nMUSIC_VOLUME 1.7\r\nSHADOW_LEVEL 9\r\nGAMMA 2\r\n"));
  LoadGameOptions();
  // SHADOW_LEVEL 9 comes back as 5, while MUSIC_VOLUME 1.7 is kept although it is above 1. GAMMA
  // is no option and is passed over. WINDOWED, VOICE_VOLUME and FOG_LEVEL are absent from the file
  // and are expected as false, 0.5 and 2.
  EXPECT_EQ(game_options, (GameOptions{1234, 567, false, 1.7f, 0.5f, 5, 2}));
  // The configured pair is listed even though no display offers it.
  EXPECT_TRUE(Listed({1234, 567}));
  EXPECT_EQ(resolution_list.back(), (DisplayResolution{1234, 567}));
}

TEST(GameConfig, SaveWithoutFileOrFolderWritesTheSevenKeys) {
  GameConfigScope scope;
  RemoveTree(ConfigDir());
  // Volumes are written with three decimals, so 0.05 becomes 0.050, and the flag is written as 0
  // or 1.
  ASSERT_TRUE(SaveGameOptions(GameOptions{1920, 1080, false, 0.05f, 1.0f, 0, 1}));
  EXPECT_EQ(FileText(GameConfigPath()), Line("WIDTH", "1920") + Line("HEIGHT", "1080") +
                                            Line("WINDOWED", "0") + Line("SHADOW_LEVEL", "0") +
                                            Line("FOG_LEVEL", "1") + Line("MUSIC_VOLUME", "0.050") +
                                            Line("VOICE_VOLUME", "1.000"));
  EXPECT_FALSE(FileExists(GameConfigPath() + L".tmp"));
}

TEST(GameConfig, SaveKeepsTheGamesOwnLinesAndReloadsTheSame) {
  GameConfigScope scope;
  ASSERT_TRUE(WriteFileBytes(GameConfigPath(), "GAMMA 1.2\n\nWIDTH 800\n   \nwidth 640\nHEIGHT 600\n"));
  const GameOptions saved{1600, 900, true, 0.35f, 0.8f, 4, 0};
  ASSERT_TRUE(SaveGameOptions(saved));
  // WIDTH and HEIGHT are replaced where they stood, and the five keys the file lacked follow at
  // the end. Key names are case-sensitive, so "width 640" stays as a foreign line. The empty line
  // and the one of three spaces are dropped, and kept lines change from LF to CR LF.
  EXPECT_EQ(FileText(GameConfigPath()),
            "GAMMA 1.2\r\n" + Line("WIDTH", "1600") + "width 640\r\n" + Line("HEIGHT", "900") +
                Line("WINDOWED", "1") + Line("SHADOW_LEVEL", "4") + Line("FOG_LEVEL", "0") +
                Line("MUSIC_VOLUME", "0.350") + Line("VOICE_VOLUME", "0.800"));
  // The volumes have no more than three decimals, so the text loses nothing and an exact
  // comparison is fair.
  LoadGameOptions();
  EXPECT_EQ(game_options, saved);
}

TEST(GameConfig, FailedSaveLeavesTheOldContent) {
  const std::string old_text = "WIDTH 800\r\n\r\nGAMMA 3\r\n";
  {
    SCOPED_TRACE("the new content cannot be written");
    GameConfigScope scope;
    ASSERT_TRUE(WriteFileBytes(GameConfigPath(), old_text));
    // A folder where the temporary file would go makes every write fail.
    ASSERT_TRUE(CreateDirectoryW((GameConfigPath() + L".tmp").c_str(), nullptr));
    EXPECT_FALSE(SaveGameOptions(GameOptions{}));
    EXPECT_EQ(FileText(GameConfigPath()), old_text);
  }
  {
    SCOPED_TRACE("the old file cannot be read");
    GameConfigScope scope;
    ASSERT_TRUE(WriteFileBytes(GameConfigPath(), old_text));
    // Share mode 0 refuses every other open of the file while this handle lives.
    HANDLE lock = CreateFileW(GameConfigPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    // The result is kept for later because the handle must be closed before FileText can open the
    // file.
    const bool saved = SaveGameOptions(GameOptions{});
    CloseHandle(lock);
    EXPECT_FALSE(saved);
    EXPECT_EQ(FileText(GameConfigPath()), old_text);
    EXPECT_FALSE(FileExists(GameConfigPath() + L".tmp"));
  }
  {
    SCOPED_TRACE("the config folder cannot be created");
    GameConfigScope scope;
    RemoveTree(ConfigDir());
    // A plain file now holds the folder's name, so no path below it can be created.
    ASSERT_TRUE(WriteFileBytes(ConfigDir(), "a file where the folder should be"));
    EXPECT_FALSE(SaveGameOptions(GameOptions{}));
    EXPECT_EQ(FileText(ConfigDir()), "a file where the folder should be");
  }
}

TEST(GameConfig, CompactionRewritesOnlyWhenBlankAndKeptLinesMeet) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // The first and last cases must stay byte for byte: blank lines alone are no reason to rewrite,
  // and LF endings or a missing final line end are not normalised, unlike in a save.
  const Case cases[] = {
      {"only blank lines", "\r\n  \r\n\r\n", "\r\n  \r\n\r\n"},
      {"three keys and two empty lines", "WIDTH 800\r\n\r\nHEIGHT 600\r\n\r\nGAMMA 2\r\n",
       "WIDTH 800\r\nHEIGHT 600\r\nGAMMA 2\r\n"},
      {"nothing to drop", "WIDTH 800\nHEIGHT 600", "WIDTH 800\nHEIGHT 600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameConfigScope scope;
    ASSERT_TRUE(WriteFileBytes(GameConfigPath(), c.text));
    CompactGameConfig();
    EXPECT_EQ(FileText(GameConfigPath()), c.expected);
    EXPECT_FALSE(FileExists(GameConfigPath() + L".tmp"));
  }
  GameConfigScope scope;
  CompactGameConfig();
  EXPECT_FALSE(FileExists(GameConfigPath())) << "a missing file is not created";
}
