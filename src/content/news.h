#pragma once
// The news cards of the carousel: read from launcher\news.txt (format in
// content/news_format.h), or three built-in cards when the file gives none.
// Interface thread only; the painters read the list on the same thread, so a
// rebuild never overlaps a paint.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/news_format.h"
#include "render/gdiplus_api.h"

// One card. Movable, not copyable: a card that owns its picture releases it
// when it leaves the list.
struct NewsCard {
  std::wstring tag;    // "NOTAS" is shown localized, anything else as written
  std::wstring title;  // never empty
  std::wstring date;   // free text
  std::wstring text;   // may hold line breaks
  std::wstring link;   // empty, or starts with "https://" or "http://"
  Gdiplus::Bitmap* image = nullptr;  // null: no picture
  bool owns_image = false;           // loaded for this card (true) or a shared news picture

  NewsCard() = default;
  NewsCard(NewsCard&& other) noexcept;
  NewsCard& operator=(NewsCard&& other) noexcept;
  NewsCard(const NewsCard&) = delete;
  NewsCard& operator=(const NewsCard&) = delete;
  ~NewsCard();

  // Takes over a picture loaded for this card; null leaves the card without one.
  void SetOwnedImage(std::unique_ptr<Gdiplus::Bitmap> picture);
  // Points at a picture that outlives the card (one of the news pictures).
  void SetSharedImage(Gdiplus::Bitmap* picture);
};

// At most 12 cards, in file order; never empty after LoadNews.
using NewsList = std::vector<NewsCard>;
extern NewsList news_list;

// Changes whenever news_list is emptied or rebuilt, so what was drawn from
// the old list can tell it is out of date.
extern uint32_t news_list_version;

// Rebuilds news_list from launcher\news.txt below the game folder in the
// current language; the built-in cards when the file gives none. Cards
// without a picture of their own get the first news picture. Never fails.
void LoadNews();

// Number of cards now in news_list.
int NewsCardCount();

// The link of card `index`; empty when it has none or the index is not listed.
std::wstring NewsCardLink(int index);

// Empties the list and frees the pictures it owns; shutdown calls it while
// GDI+ is still running.
void ReleaseNews();

// The picture in the file, fully decoded; null when the file cannot be
// opened, is not a plain disk file, is empty or larger than 8 MiB, does not
// decode, or decodes to more than kMaxImageSide pixels on a side.
std::unique_ptr<Gdiplus::Bitmap> LoadImageFile(const std::wstring& path);
