/*
 * Checks how the game's settings text is read into GameOptions, written back from it and stripped
 * of blank lines. Reading overlays the text on options the caller has already filled, and writing
 * takes the old text as well, so that lines with unknown keys survive a save. Expected values are
 * built from the defaults of GameOptions through With and FullScreen, and expected texts from Line
 * and kDefaultFile, so changing a default or the saved line form touches those helpers first.
 * Number parsing and volume formatting are also tested on their own.
 */
#include "game/game_config_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

#include "support/game_options_print.h"

namespace {

// Starts from the default options and applies one change, so a case names only the fields that
// differ. The parameter is a plain function pointer, so the lambdas passed in cannot capture
// anything.
GameOptions With(void (*change)(GameOptions&)) {
  GameOptions options;
  change(options);
  return options;
}

// Full-screen defaults: what an open file without any known key gives.
GameOptions FullScreen() { return With([](GameOptions& o) { o.windowed = false; }); }

// The standard line of a key, as a save writes it.
std::string Line(const std::string& key, const std::string& value) { return key + "\t\t\t\t" + value + "\r\n"; }

// What saving default options over an empty text gives. The order matters: keys missing from an
// old file are appended in this sequence, and several tests cut the string at "HEIGHT" to get
// everything after the WIDTH line.
const std::string kDefaultFile = Line("WIDTH", "1024") + Line("HEIGHT", "768") + Line("WINDOWED", "1") +
                                 Line("SHADOW_LEVEL", "3") + Line("FOG_LEVEL", "2") +
                                 Line("MUSIC_VOLUME", "0.500") + Line("VOICE_VOLUME", "0.500");

}  // namespace

// Bad values and absent values differ here: "WIDTH abc" sets the width to 0, while "WIDTH" with
// nothing after it leaves the default 1024. Levels are clamped, shadow to 0..5 and fog to 0..2, so
// 9 and 7 become 5 and 2, but widths, heights and volumes are taken as read. Keys match by exact
// case, and tokens after the value are ignored.
TEST(GameConfigFormat, ReadsConfigurationFiles) {
  struct Case {
    const char* name;
    std::string text;
    GameOptions expected;
  };
  const Case cases[] = {
      {"every key, CR LF",
       "WIDTH 1920\r\nHEIGHT 1080\r\nWINDOWED 1\r\nMUSIC_VOLUME 0.25\r\nVOICE_VOLUME 0.75\r\n"
       "SHADOW_LEVEL 1\r\nFOG_LEVEL 0\r\n",
       GameOptions{1920, 1080, true, 0.25f, 0.75f, 1, 0}},
      {"empty file means full screen", "", FullScreen()},
      {"no WINDOWED line means full screen", "WIDTH 1280\nHEIGHT 720\n",
       With([](GameOptions& o) { o.windowed = false; o.width = 1280; o.height = 720; })},
      {"WINDOWED is any non-zero integer", "WINDOWED 2\n", GameOptions{}},
      {"WINDOWED of letters is zero", "WINDOWED yes\n", FullScreen()},
      {"shadow 9 and fog 7 clamp high", "SHADOW_LEVEL 9\nFOG_LEVEL 7\n",
       With([](GameOptions& o) { o.windowed = false; o.shadow_level = 5; o.fog_level = 2; })},
      {"shadow -3 and fog -1 clamp low", "SHADOW_LEVEL -3\nFOG_LEVEL -1\n",
       With([](GameOptions& o) { o.windowed = false; o.shadow_level = 0; o.fog_level = 0; })},
      {"volume 1.7 kept unclamped", "MUSIC_VOLUME 1.7\nVOICE_VOLUME -0.5\n",
       With([](GameOptions& o) { o.windowed = false; o.music_volume = 1.7f; o.voice_volume = -0.5f; })},
      {"letters as a width read as 0", "WIDTH abc\n",
       With([](GameOptions& o) { o.windowed = false; o.width = 0; })},
      {"digits then letters read as the digits", "WIDTH 1280px\nHEIGHT +900\n",
       With([](GameOptions& o) { o.windowed = false; o.width = 1280; o.height = 900; })},
      {"a key with no value is skipped", "WIDTH\nHEIGHT   \t\n", FullScreen()},
      {"the later of two HEIGHT lines wins", "HEIGHT 600\nWIDTH 800\nHEIGHT 900\n",
       With([](GameOptions& o) { o.windowed = false; o.width = 800; o.height = 900; })},
      {"blanks before and between tokens, extra tokens", " \t WIDTH \t \v\f 1600 extra tokens\n",
       With([](GameOptions& o) { o.windowed = false; o.width = 1600; })},
      {"lower-case key not recognised", "width 1920\nWindowed 1\n", FullScreen()},
      {"unknown keys ignored", "GAMMA 3\nBRIGHTNESS 1\n", FullScreen()},
      {"last line without a line end", "WINDOWED 1\nFOG_LEVEL 1",
       With([](GameOptions& o) { o.fog_level = 1; })},
      {"a lone CR does not end a line", "WIDTH 800\rHEIGHT 600\r",
       With([](GameOptions& o) { o.windowed = false; o.width = 800; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh defaults for each case, since reading changes only part of the options and leftovers
    // from the previous case would show up in the result.
    GameOptions options;
    ReadGameConfigText(c.text, &options);
    EXPECT_EQ(options, c.expected);
  }
}

// The window flag is the exception to keeping old values: it starts as true and comes back false,
// because a text without a WINDOWED line means full screen. The other six fields must come through
// untouched.
TEST(GameConfigFormat, ReadingKeepsWhatTheFileDoesNotSet) {
  GameOptions options{1600, 900, true, 0.1f, 0.2f, 4, 1};
  ReadGameConfigText("GAMMA 2\n", &options);
  EXPECT_EQ(options, (GameOptions{1600, 900, false, 0.1f, 0.2f, 4, 1}));
}

// Both parsers take the longest numeric start of a token and give 0 when there is none, so they
// report no error. "12ab3" gives 12, and "0x10" gives 0 because reading stops at the x. Integers
// out of range stop at the nearest int32_t limit instead of wrapping.
TEST(GameConfigFormat, LeadingNumbers) {
  struct IntCase {
    const char* token;
    int32_t value;
  };
  const IntCase ints[] = {
      {"1024", 1024}, {"-5", -5},     {"+7", 7},       {"007", 7},         {"12ab3", 12},
      {"abc", 0},     {"-", 0},       {"", 0},         {"0x10", 0},        {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},    {"2147483647", INT32_MAX},           {"-2147483648", INT32_MIN},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(LeadingInteger(c.token), c.value);
  }
  struct FloatCase {
    const char* token;
    float value;
  };
  // An exponent counts only with digits after it, so "1e" is 1 while "2E1" is 20. A comma is not a
  // decimal point: "0,5" stops after the 0. Words such as "inf" and "nan" give 0, and overflow
  // gives the largest finite float of that sign, so no infinity or NaN comes out of these tokens.
  const FloatCase floats[] = {
      {"0.5", 0.5f},   {"1.7", 1.7f},  {".25", 0.25f},   {"3.", 3.0f},     {"-0.5", -0.5f},
      {"+1", 1.0f},    {"0.75x", 0.75f}, {"1e-1", 0.1f}, {"2E1", 20.0f},   {"1e", 1.0f},
      {"abc", 0.0f},   {".", 0.0f},    {"0,5", 0.0f},    {"inf", 0.0f},    {"nan", 0.0f},
      {"0x1p3", 0.0f}, {"1e999", FLT_MAX}, {"-1e999", -FLT_MAX},
  };
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(LeadingFloat(c.token), c.value);
  }
}

TEST(GameConfigFormat, VolumeHasThreeDecimals) {
  EXPECT_EQ(FormatVolume(0.5f), "0.500");
  EXPECT_EQ(FormatVolume(1.0f), "1.000");
  EXPECT_EQ(FormatVolume(0.05f), "0.050");
  EXPECT_EQ(FormatVolume(1.7f), "1.700");
  EXPECT_EQ(FormatVolume(0.35f), "0.350");
  EXPECT_EQ(FormatVolume(0.0f), "0.000");
}

// Saving goes by the old text: a line with a known key is rewritten where it stands, even when the
// key occurs twice, and other lines stay in place. Blank lines are dropped, and keys not found are
// appended in the order of kDefaultFile. For example, a file holding only WIDTH 1600 becomes
// exactly the default file.
TEST(GameConfigFormat, WritesConfigurationFiles) {
  struct Case {
    const char* name;
    std::string old_text;
    GameOptions options;
    std::string expected;
  };
  const Case cases[] = {
      {"no file: the seven keys in order", "", GameOptions{}, kDefaultFile},
      {"every value form", "",
       GameOptions{-5, 0, false, 0.05f, 1.0f, 5, 0},
       Line("WIDTH", "-5") + Line("HEIGHT", "0") + Line("WINDOWED", "0") + Line("SHADOW_LEVEL", "5") +
           Line("FOG_LEVEL", "0") + Line("MUSIC_VOLUME", "0.050") + Line("VOICE_VOLUME", "1.000")},
      {"an unknown key keeps its place, blank lines go",
       "GAMMA 1.2\r\n\r\nWIDTH 800\n  \t \nBRIGHTNESS 7 extra\r\n\n", GameOptions{},
       "GAMMA 1.2\r\n" + Line("WIDTH", "1024") + "BRIGHTNESS 7 extra\r\n" + Line("HEIGHT", "768") +
           Line("WINDOWED", "1") + Line("SHADOW_LEVEL", "3") + Line("FOG_LEVEL", "2") +
           Line("MUSIC_VOLUME", "0.500") + Line("VOICE_VOLUME", "0.500")},
      {"a key with no value becomes a full line", "WIDTH\r\n" + kDefaultFile.substr(kDefaultFile.find("HEIGHT")),
       GameOptions{}, kDefaultFile},
      {"both HEIGHT lines rewritten, extra tokens lost",
       "HEIGHT 600\r\nX 1\r\nHEIGHT 900 # old\r\n", GameOptions{},
       Line("HEIGHT", "768") + "X 1\r\n" + Line("HEIGHT", "768") + Line("WIDTH", "1024") +
           Line("WINDOWED", "1") + Line("SHADOW_LEVEL", "3") + Line("FOG_LEVEL", "2") +
           Line("MUSIC_VOLUME", "0.500") + Line("VOICE_VOLUME", "0.500")},
      {"blanks before and between tokens give the standard form", "  WIDTH   \t 1600\r\n",
       GameOptions{}, kDefaultFile},
      {"a lower-case key is kept and WIDTH appended", "width 1920\r\n", GameOptions{},
       "width 1920\r\n" + kDefaultFile},
      {"one trailing CR removed, an inner one kept, last line ended", "A 1\r\r\nB\r2\r\nC 3",
       GameOptions{}, "A 1\r\nB\r2\r\nC 3\r\n" + kDefaultFile},
      {"a line of CRs only is blank", "\r\r\n \r\n", GameOptions{}, kDefaultFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteGameConfigText(c.old_text, c.options), c.expected);
  }
}

// A volume outside the usual 0 to 1 must survive load and save, so neither side may clamp it.
// Three decimals are enough for 1.7 and 0.05 to read back as the same floats, which the exact
// comparison at the end relies on.
TEST(GameConfigFormat, VolumeReadFromFileIsWrittenBackAsRead) {
  const std::string file = "MUSIC_VOLUME 1.7\r\nVOICE_VOLUME 0.05\r\nWINDOWED 0\r\n";
  GameOptions options;
  ReadGameConfigText(file, &options);
  const std::string saved = WriteGameConfigText(file, options);
  // WIDTH is the first key to be appended, so cutting there leaves just the three lines the file
  // already had, in their old order.
  EXPECT_EQ(saved.substr(0, saved.find("WIDTH")),
            Line("MUSIC_VOLUME", "1.700") + Line("VOICE_VOLUME", "0.050") + Line("WINDOWED", "0"));
  GameOptions again;
  ReadGameConfigText(saved, &again);
  EXPECT_EQ(again, options);
}

// A rewrite is reported only when the text holds both a blank line and one worth keeping; a text
// of blanks alone is left as it is. Unlike saving, compaction treats kept lines as opaque: it
// trims no spaces, and "A 1" followed by two CRs and an LF keeps both CRs, where a save writes
// just one.
TEST(GameConfigFormat, CompactsConfigurationFiles) {
  struct Case {
    const char* name;
    std::string text;
    bool rewrite;
    std::string expected;
  };
  const Case cases[] = {
      {"only blank lines stay as they are", "\r\n  \r\n\t\n\r\r\n", false, ""},
      {"empty file", "", false, ""},
      {"no blank line: untouched", "WIDTH 800\nHEIGHT 600", false, ""},
      {"three keys and two empty lines", "WIDTH 800\r\n\r\nHEIGHT 600\r\n\r\nWINDOWED 1\r\n", true,
       "WIDTH 800\r\nHEIGHT 600\r\nWINDOWED 1\r\n"},
      {"LF lines come back with CR LF", "A 1\n\nB 2", true, "A 1\r\nB 2\r\n"},
      {"kept lines are not trimmed", "  A\t1  \r\n \t\r \r\n", true, "  A\t1  \r\n"},
      {"a trailing CR of a kept line stays", "A 1\r\r\n\n", true, "A 1\r\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string compacted = "unchanged";
    EXPECT_EQ(CompactGameConfigText(c.text, &compacted), c.rewrite);
    if (c.rewrite) {
      EXPECT_EQ(compacted, c.expected);
    }
  }
}

TEST(GameConfigFormat, ByteOrderMarkIsNotPartOfTheFirstKey) {
  const std::string bom = "\xEF\xBB\xBF";
  GameOptions options;
  ReadGameConfigText(bom + "WIDTH 1920\r\nHEIGHT 1080\r\nWINDOWED 1\r\n", &options);
  EXPECT_EQ(options, (GameOptions{1920, 1080, true, 0.5f, 0.5f, 3, 2}));

  // Saved back: one WIDTH line, in place, and the mark still in front.
  EXPECT_EQ(WriteGameConfigText(bom + "WIDTH 1920\r\nGAMMA 2\r\n", GameOptions{}),
            bom + Line("WIDTH", "1024") + "GAMMA 2\r\n" + kDefaultFile.substr(kDefaultFile.find("HEIGHT")));
  // A mark before a blank first line: the blank line goes, the mark stays.
  std::string compacted;
  ASSERT_TRUE(CompactGameConfigText(bom + "\r\nWIDTH 800\r\n", &compacted));
  EXPECT_EQ(compacted, bom + "WIDTH 800\r\n");
  // A mark anywhere else is ordinary text of its line.
  GameOptions inner;
  // Here the mark sticks to the key and makes it an unknown one, so the width stays at its default
  // 1024 instead of becoming 1920.
  ReadGameConfigText("GAMMA 1\r\n" + bom + "WIDTH 1920\r\n", &inner);
  EXPECT_EQ(inner.width, 1024);
}
