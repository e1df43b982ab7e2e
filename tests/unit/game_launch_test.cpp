// The parts of the game start that need no second process; the start itself
// and its message boxes are driven under Wine by test_game_launch.py.
#include "game/game_launch.h"

#include <gtest/gtest.h>

#include <string>

#include "core/languages.h"
#include "support/temp_dir.h"

namespace {

// The language is global to the test program, so it is put back even when an ASSERT ends the test
// early.
struct LanguageScope {
  int saved = current_language.load();
  ~LanguageScope() { current_language.store(saved); }
};

}  // namespace

TEST(GameLaunch, LocaleFileHoldsExactlyTheLanguageCode) {
  GameFolderScope folder;
  LanguageScope language;
  const std::wstring locale = PathJoin(ConfigDir(), L"locale.cfg");
  // The old text is longer than a two-letter code, so a write that did not shorten the file would
  // leave a tail behind.
  ASSERT_TRUE(WriteFileBytes(locale, "an older and longer content\r\n"));
  for (int index = 0; index < kLanguageCount; ++index) {
    SCOPED_TRACE(kLanguages[index].code);
    current_language.store(index);
    WriteGameLocale();
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(locale, &bytes));
    EXPECT_EQ(bytes, kLanguages[index].code);
    // Two bytes leave no room for a byte order mark or a line end.
    EXPECT_EQ(bytes.size(), 2u);
  }
  EXPECT_FALSE(FileExists(locale + L".tmp"));
}

TEST(GameLaunch, MessageBoxTextsAreInTheTextTable) {
  LanguageScope language;
  // The expected texts are English, so the language is looked up by its code and does not depend
  // on the table's order.
  current_language.store(LanguageIndexOfCode(L"en"));
  EXPECT_STREQ(Localize(kGameMissingText), L"Korvan.exe was not found in this folder.");
  EXPECT_STREQ(Localize(kGameNotStartedText),
               L"The game could not be started. Open GAME OPTIONS, press REPAIR FILES and try again.");
  EXPECT_STREQ(Localize(kDirectXMissingText),
               L"This computer does not have DirectX 9 and the game cannot start without it.\n\n"
               L"It is free and you install it only once. Open the Microsoft page?\n"
               L"After installing it, press \"Play\" again.");
}

TEST(GameLaunch, OnlyAMissingGameIsReportedAsMissing) {
  struct Case {
    unsigned long error;
    const wchar_t* text;
  } cases[] = {
      {ERROR_CANCELLED, nullptr},
      {ERROR_FILE_NOT_FOUND, kGameMissingText},
      {ERROR_PATH_NOT_FOUND, kGameMissingText},
      {ERROR_BAD_EXE_FORMAT, kGameNotStartedText},
      {ERROR_EXE_MACHINE_TYPE_MISMATCH, kGameNotStartedText},
      {ERROR_ACCESS_DENIED, kGameNotStartedText},
      {ERROR_SHARING_VIOLATION, kGameNotStartedText},
      {ERROR_NO_ASSOCIATION, kGameNotStartedText},
      {ERROR_SUCCESS, kGameNotStartedText},  // a failure the system gave no reason for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // This compares pointers, not characters: the function has to return the very constant, still
    // untranslated. A copy with the same wording would fail, whereas EXPECT_STREQ in the test
    // above compares the contents.
    EXPECT_EQ(GameStartFailureText(c.error), c.text);
  }
}
