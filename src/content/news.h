#pragma once
// The news cards of the carousel: read from launcher\news.txt (format in
// content/news_format.h), or three built-in cards when the file gives none.
// Interface thread only; the painters read the list on the same thread, so a
// rebuild never overlaps a paint.
#include <cstdint>
#include <string>
#include <vector>

#include "content/news_format.h"

// One card. Its picture is named here, not held: the painters decode and keep
// the pictures of the list (render/news_pictures.h).
struct NewsCard {
  std::wstring tag;    // "NOTAS" is shown localized, anything else as written
  std::wstring title;  // never empty
  std::wstring date;   // free text
  std::wstring text;   // may hold line breaks
  std::wstring link;   // empty, or starts with "https://" or "http://"
  // The card's own picture: a file of the folder launcher, by its full path;
  // empty when it names none.
  std::wstring picture_file;
  // The embedded news picture (0 to 2: resources 216, 217, 218) shown when
  // there is no picture file or it does not load; -1: no picture then.
  int news_picture = -1;
};

// At most 12 cards, in file order; never empty after LoadNews.
using NewsList = std::vector<NewsCard>;
extern NewsList news_list;

// Changes whenever news_list is emptied or rebuilt, so what was drawn from
// the old list can tell it is out of date.
extern uint32_t news_list_version;

// Rebuilds news_list from launcher\news.txt below the game folder in the
// current language; the built-in cards when the file gives none. A card of
// the file falls back to the first news picture. Never fails; reads no
// picture file.
void LoadNews();

// Number of cards now in news_list.
int NewsCardCount();

// The link of card `index`; empty when it has none or the index is not listed.
std::wstring NewsCardLink(int index);

// Empties the list.
void ReleaseNews();
