/*
 * Holds the language table and the current index, and translates interface texts with the
 * Portuguese text itself as the lookup key. LoadLanguage settles the index from the saved code, or
 * from the system's region and display language when no known code was saved. SetLanguage changes
 * it later and writes the new code to the same file. Localize loads the index once and passes it
 * to LocalizeIn, which finds the text's row and takes that language's column.
 */
#include "core/languages.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/file_content.h"
#include "core/paths.h"
#include "core/scoped_file.h"

// The order matters: a position here is also the column in kUiTextRows and the number
// DetectLanguageFor returns, so all three must change together.
const Language kLanguages[kLanguageCount] = {
    {"pt", "f_pt", L"PT", L"Português"}, {"en", "f_en", L"EN", L"English"},
    {"es", "f_es", L"ES", L"Español"},   {"fr", "f_fr", L"FR", L"Français"},
    {"de", "f_de", L"DE", L"Deutsch"},   {"tr", "f_tr", L"TR", L"Türkçe"},
};

std::atomic<int> current_language{0};

namespace {

using TextIndex = std::unordered_map<std::wstring_view, int>;

// Built on first use; a function-local static is initialised exactly once
// even when the interface thread and the worker arrive together.
const TextIndex& TextRows() {
  static const TextIndex rows = [] {
    TextIndex map;
    // The keys only view the table's text, and emplace keeps the first row when two rows share a
    // key.
    for (int row = 0; row < kUiTextRowCount; ++row) map.emplace(kUiTextRows[row].text[0], row);
    return map;
  }();
  return rows;
}

}  // namespace

const wchar_t* Localize(const wchar_t* text) { return LocalizeIn(current_language.load(), text); }

const wchar_t* LocalizeIn(int language, const wchar_t* text) {
  const TextIndex& rows = TextRows();
  // Index 0 is the language of the keys, so the text itself is already the answer; a bad index or
  // null comes back the same way.
  if (language <= 0 || language >= kLanguageCount || !text) return text;
  const auto found = rows.find(text);
  if (found == rows.end()) return text;
  return kUiTextRows[found->second].text[language];
}

std::wstring LocalizeFormat(const wchar_t* text, const std::wstring& argument) {
  std::wstring result = Localize(text);
  if (result.size() >= 2) {
    const size_t at = result.find(L"{}");
    if (at != std::wstring::npos) result.replace(at, 2, argument);
  }
  return result;
}

int DetectLanguageFor(long geo_nation, unsigned short ui_language) {
  switch (geo_nation) {
    case 9: case 32: case 57: case 168: case 193: case 196: case 233:
      return 0;  // Portuguese-speaking nations, whatever the display language
  }
  // The low ten bits hold the primary language, so regional variants match alike: 0x0416 and
  // 0x0816 both give 0x16.
  switch (ui_language & 0x3FF) {
    case 0x07: return 4;
    case 0x0A: return 2;
    case 0x0C: return 3;
    case 0x16: return 0;
    case 0x1F: return 5;
  }
  return 1;
}

int DetectLanguage() {
  return DetectLanguageFor(GetUserGeoID(GEOCLASS_NATION), GetUserDefaultUILanguage());
}

int LanguageIndexOfCode(const std::wstring& code) {
  for (int i = 0; i < kLanguageCount; ++i) {
    const char* c = kLanguages[i].code;
    if (code.size() == 2 && code[0] == static_cast<wchar_t>(c[0]) &&
        code[1] == static_cast<wchar_t>(c[1]))
      return i;
  }
  return -1;
}

std::wstring LanguageFilePath() { return PathJoin(ConfigDir(), L"launcher_lang.txt"); }

void LoadLanguage() {
  std::wstring word;
  if (const ScopedFile saved(_wfopen(ExtendedPath(LanguageFilePath()).c_str(), L"rt")); saved.file) {
    char buffer[64] = {};
    if (fscanf(saved.file, "%63s", buffer) == 1)
      for (const char* p = buffer; *p; ++p) word += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  }
  // A missing or empty file leaves the word empty, which matches no code, so detection decides.
  const int chosen = LanguageIndexOfCode(word);
  current_language.store(chosen >= 0 ? chosen : DetectLanguage());
}

bool SetLanguage(int index) {
  if (index < 0 || index >= kLanguageCount || index == current_language.load()) return false;
  current_language.store(index);
  // The temporary file is created inside this folder, so the folder has to exist first.
  CreateFolderTree(ConfigDir());
  // Replaced whole, never truncated in place: a launcher killed during the
  // change leaves the old choice or the new one, never an empty file.
  ReplaceFileContent(LanguageFilePath(), std::string(kLanguages[index].code) + "\r\n");
  return true;
}
