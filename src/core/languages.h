#pragma once
#include <atomic>
#include <string>

#include "core/ui_text.h"

struct Language {
  const char* code;       // two lower-case letters: language file, locale.cfg, news keys
  const char* flag_icon;  // IconSet key of the flag
  const wchar_t* label;   // status strip
  const wchar_t* name;    // language menu
};

extern const Language kLanguages[kLanguageCount];

// Index into kLanguages. Written only by the interface thread; the worker
// reads it with an atomic load.
extern std::atomic<int> current_language;

// The text of the current language for a Portuguese key, or the key itself.
// The result lives for the whole process.
const wchar_t* Localize(const wchar_t* text);
// The same for a given language, for painters that draw from a record
// naming the language rather than from the shared choice.
const wchar_t* LocalizeIn(int language, const wchar_t* text);

// Localize(template) with its first "{}" replaced by the argument.
std::wstring LocalizeFormat(const wchar_t* text, const std::wstring& argument);

// The language a system with this nation (GetUserGeoID) and display-language
// id (GetUserDefaultUILanguage) gets when the player has not chosen one.
int DetectLanguageFor(long geo_nation, unsigned short ui_language);
int DetectLanguage();

// Index of a language code ("pt", "en", ...), exact and case-sensitive; -1 if none.
int LanguageIndexOfCode(const std::wstring& code);

std::wstring LanguageFilePath();  // config\launcher_lang.txt
void LoadLanguage();
// Stores and saves the choice. Returns whether it changed the language: an
// index out of range or the current one changes and writes nothing.
bool SetLanguage(int index);
