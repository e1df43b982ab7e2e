#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/languages.h"
#include "support/temp_dir.h"

namespace {

struct LanguageScope {
  int saved = current_language.load();
  explicit LanguageScope(int index) { current_language.store(index); }
  ~LanguageScope() { current_language.store(saved); }
};

TEST(Localize, ReturnsTheCurrentLanguagesText) {
  LanguageScope en(1);
  EXPECT_STREQ(Localize(L"PRONTO"), L"READY");
  EXPECT_STREQ(Localize(L"O launcher já está aberto."), L"The launcher is already open.");
  // Keys are exact: a different capitalisation is not a key.
  EXPECT_STREQ(Localize(L"Pronto"), L"Pronto");
}

TEST(Localize, PortugueseReturnsTheArgumentItself) {
  LanguageScope pt(0);
  const wchar_t* unknown = L"não está na tabela";
  EXPECT_EQ(Localize(unknown), unknown);
  const wchar_t* key = L"PRONTO";
  EXPECT_EQ(Localize(key), key);
}

TEST(Localize, EveryRowHasTextInEveryLanguage) {
  for (int language = 0; language < kLanguageCount; ++language) {
    LanguageScope scope(language);
    for (const UiTextRow& row : kUiTextRows) {
      const wchar_t* text = Localize(row.text[0]);
      ASSERT_NE(text, nullptr);
      EXPECT_GT(wcslen(text), 0u) << "language " << language;
    }
  }
}

TEST(Localize, FirstCallsFromTwoThreadsAgree) {
  LanguageScope en(1);
  const wchar_t* a = nullptr;
  const wchar_t* b = nullptr;
  std::thread worker([&] { a = Localize(L"A verificar ficheiros"); });
  b = Localize(L"A verificar ficheiros");
  worker.join();
  EXPECT_STREQ(a, L"Checking files");
  EXPECT_EQ(a, b);
}

TEST(LocalizeFormat, ReplacesOnlyTheFirstPlaceholder) {
  struct Case {
    int language;
    const wchar_t* text;
    std::wstring expected;
  } cases[] = {
      {4, L"Falhou o download de {} (ficheiro incompleto ou alterado).",
       L"x Download von x fehlgeschlagen (Datei unvollständig oder verändert)."},
      {1, L"Não consegui substituir {}. Fecha o jogo e abre o launcher outra vez.",
       L"Could not replace x. Close the game and open the launcher again."},
      {1, L"a {} b {}", L"a x b {}"},
      {1, L"sem marcador", L"sem marcador"},
      {1, L"{", L"{"},
      {0, L"{}", L"x"},
  };
  for (const Case& c : cases) {
    LanguageScope scope(c.language);
    std::wstring got = LocalizeFormat(c.text, L"x");
    if (c.language == 4) got = L"x " + got;  // German puts the placeholder first
    EXPECT_EQ(got, c.expected) << std::wstring(c.text).c_str();
  }
}

TEST(DetectLanguage, NationFirstThenDisplayLanguage) {
  struct Case {
    long nation;
    unsigned short ui_language;
    int expected;
  } cases[] = {
      {32, 0x0409, 0},   // Brazil, English display: Portuguese
      {193, 0x0411, 0},  // Portugal, Japanese display
      {9, 0x0409, 0},    {57, 0x0409, 0}, {168, 0x0409, 0}, {196, 0x0409, 0}, {233, 0x0409, 0},
      {94, 0x0416, 0},   // Germany, Portuguese (Brazil) display
      {94, 0x0816, 0},   // Germany, Portuguese (Portugal) display
      {94, 0x0411, 1},   // Germany, Japanese display: English
      {94, 0x0407, 4},   {244, 0x0C0A, 2}, {244, 0x040C, 3}, {244, 0x041F, 5},
      {244, 0x0409, 1},  {244, 0x0000, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetectLanguageFor(c.nation, c.ui_language), c.expected)
        << c.nation << " " << c.ui_language;
}

TEST(LoadLanguage, ReadsTheFirstWordOfTheLanguageFile) {
  const int detected = DetectLanguage();
  struct Case {
    const char* content;
    int expected;  // -1: detection
  } cases[] = {
      {"  en\n", 1}, {"fr\r\n", 3}, {"tr", 5}, {"\t\nde extra", 4},
      {"EN\n", -1},  {"english\n", -1}, {"", -1}, {"pt-BR", -1},
  };
  for (const Case& c : cases) {
    GameFolderScope game;
    ASSERT_TRUE(WriteFileBytes(LanguageFilePath(), c.content));
    LanguageScope scope(0);
    current_language.store(c.expected == 2 ? 0 : 2);  // a value LoadLanguage must overwrite
    LoadLanguage();
    EXPECT_EQ(current_language.load(), c.expected < 0 ? detected : c.expected) << c.content;
  }
  GameFolderScope no_file;
  LanguageScope scope(2);
  LoadLanguage();
  EXPECT_EQ(current_language.load(), detected);
}

TEST(SetLanguage, WritesTheCodeOnlyWhenTheLanguageChanges) {
  GameFolderScope game;
  LanguageScope scope(0);
  EXPECT_TRUE(SetLanguage(3));
  EXPECT_EQ(current_language.load(), 3);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(LanguageFilePath(), &bytes));
  EXPECT_EQ(bytes, "fr\r\n");

  ASSERT_TRUE(DeleteFileW(LanguageFilePath().c_str()));
  EXPECT_FALSE(SetLanguage(3));  // already current: no file is written
  EXPECT_FALSE(FileExists(LanguageFilePath()));
  EXPECT_FALSE(SetLanguage(kLanguageCount));  // no such language
  EXPECT_EQ(current_language.load(), 3);

  current_language.store(0);
  LoadLanguage();  // nothing saved now: detection
  SetLanguage(3);
  current_language.store(0);
  LoadLanguage();
  EXPECT_EQ(current_language.load(), 3);
}

TEST(SetLanguage, RecreatesTheConfigFolder) {
  GameFolderScope game;
  LanguageScope scope(0);
  ASSERT_TRUE(RemoveDirectoryW(ConfigDir().c_str()));
  SetLanguage(5);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(LanguageFilePath(), &bytes));
  EXPECT_EQ(bytes, "tr\r\n");
}

TEST(SetLanguage, NewChoiceIsWrittenBesideTheFileBeforeItReplacesIt) {
  // The old file is never truncated: the new choice is complete in a file of
  // its own before it takes the old one's place, so a launcher killed during
  // the change leaves one choice or the other, never an empty file. Seen
  // here by blocking that file: the old choice then stays whole.
  GameFolderScope game;
  LanguageScope scope(0);
  SetLanguage(1);
  const std::wstring beside = LanguageFilePath() + L".tmp";
  ASSERT_TRUE(CreateDirectoryW(beside.c_str(), nullptr));
  SetLanguage(4);
  EXPECT_EQ(current_language.load(), 4);  // for this run all the same
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(LanguageFilePath(), &bytes));
  EXPECT_EQ(bytes, "en\r\n");

  ASSERT_TRUE(RemoveDirectoryW(beside.c_str()));
  SetLanguage(5);
  ASSERT_TRUE(ReadFileBytes(LanguageFilePath(), &bytes));
  EXPECT_EQ(bytes, "tr\r\n");
  EXPECT_FALSE(FileExists(beside));
}

}  // namespace
