#pragma once
// The format of launcher\news.txt as plain text rules: lines in, card fields
// out. No platform headers, so the rules build and are tested natively too;
// the painters load the pictures from the names found here
// (render/news_pictures.h).
//
//   KORVAN-NEWS 1            first line, exactly (after trimming)
//   [card]                   opens a card; lines before the first are ignored
//   title=Olá                key = value, split at the first "="
//   title.en=Hello           a variant: applies only in English, only if not empty
//   text=one\ntwo            "\n" becomes a line break
//   link=https://...         kept only when it is a web address (web_address.h)
//   image=news_01.jpg        a file of the folder launcher, name checked
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::wstring_view kNewsHeader = L"KORVAN-NEWS 1";
inline constexpr size_t kMaxNewsCards = 12;
inline constexpr size_t kMaxImageNameChars = 64;

// Pictures bigger than this on either side are refused once decoded: a card
// shows a few hundred pixels, and a hostile file must not make the launcher
// hold gigabytes. The side limit caps a picture at 16 Mpx (64 MiB decoded).
// Here, not beside the loader, so the publishing tool warns at the same size.
inline constexpr uint64_t kMaxImageFileBytes = 8388608;  // 8 MiB
inline constexpr unsigned kMaxImageSide = 4096;

// What the file says about one card. image_name is the last accepted "image"
// value: every accepted name replaces the card's picture, so only the last
// one decides what the card shows.
struct NewsCardFields {
  std::wstring tag;
  std::wstring title;  // never empty in a parse result
  std::wstring date;
  std::wstring text;   // may hold line breaks
  std::wstring link;   // empty, or passes IsWebAddress
  std::wstring image_name;
};

// The cards a news file's lines give in the language with this code ("pt",
// "en", ...): titled cards only, in file order, at most kMaxNewsCards. Empty
// for a wrong or missing first line or when no card has a title.
std::vector<NewsCardFields> ParseNewsLines(const std::vector<std::wstring>& lines,
                                           std::string_view language_code);

// 1 to 64 characters, each a letter or digit (Unicode classification of the
// C runtime), "_", "-" or "."; no "..". Such a name has no separator, no
// drive and no way up, so it always names a file of the folder itself.
bool IsSafeImageName(const std::wstring& name);
