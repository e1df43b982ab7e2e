#pragma once
// The picture each news card shows, decoded once for each news list: from
// the card's own file, else the embedded news picture the card names (see
// NewsCard in content/news.h). Interface thread only, but for NewsPicture.
#include <memory>

#include "render/gdiplus_api.h"

// Reads the picture files of news_list now, unless they were read for this
// very list (its version and size). Call it after LoadNews, so the files are
// read when the list is, not at some later paint; the painters' own reads
// below read them too, for a list that was not followed by this call.
void LoadNewsPictures();

// The picture of card `index` of news_list, decoded from its file the first
// time it is asked for; null when the card has none or the index is not
// listed. Valid until the list changes or the embedded pictures are
// released. Another thread may ask for them while the interface thread
// draws nothing (start-up decodes the first screen's pictures so).
Gdiplus::Bitmap* NewsPicture(int index);

// Gives card `index` of the current list this picture instead (null: none)
// until the list changes; an index not listed drops it. For tests, which
// paint cards with pictures of their own.
void SetNewsPicture(int index, std::unique_ptr<Gdiplus::Bitmap> picture);

// Frees the decoded pictures; shutdown calls it while GDI+ is still running.
void ReleaseNewsPictures();
