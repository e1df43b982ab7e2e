// The parts of the game start that need no second process; the start itself
// and its message boxes are driven under Wine by test_game_launch.py.
#include "game/game_launch.h"

#include <gtest/gtest.h>

#include <string>

#include "core/languages.h"
#include "support/temp_dir.h"

namespace {

struct LanguageScope {
  int saved = current_language.load();
  ~LanguageScope() { current_language.store(saved); }
};

}  // namespace

TEST(GameLaunch, LocaleFileHoldsExactlyTheLanguageCode) {
  GameFolderScope folder;
  LanguageScope language;
  const std::wstring locale = PathJoin(ConfigDir(), L"locale.cfg");
  ASSERT_TRUE(WriteFileBytes(locale, "an older and longer content\r\n"));
  for (int index = 0; index < kLanguageCount; ++index) {
    SCOPED_TRACE(kLanguages[index].code);
    current_language.store(index);
    WriteGameLocale();
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(locale, &bytes));
    EXPECT_EQ(bytes, kLanguages[index].code);
    EXPECT_EQ(bytes.size(), 2u);
  }
  EXPECT_FALSE(FileExists(locale + L".tmp"));
}

TEST(GameLaunch, MessageBoxTextsAreInTheTextTable) {
  LanguageScope language;
  current_language.store(LanguageIndexOfCode(L"en"));
  EXPECT_STREQ(Localize(kGameMissingText), L"Korvan.exe was not found in this folder.");
  EXPECT_STREQ(Localize(kDirectXMissingText),
               L"This computer does not have DirectX 9 and the game cannot start without it.\n\n"
               L"It is free and you install it only once. Open the Microsoft page?\n"
               L"After installing it, press \"Play\" again.");
}
