#include "render/news_pictures.h"

#include <iterator>
#include <string>
#include <vector>

#include "content/news.h"
#include "render/images.h"
#include "render/news_image_file.h"

using namespace Gdiplus;

namespace {

// The embedded picture is looked up when asked for, so a card never points
// at one that was loaded again since. A card's file is read with its list
// and decoded when the card is first drawn: the first frame decodes only
// the pictures it shows.
struct CardPicture {
  std::string file_bytes;           // read with the list, until decoded
  std::unique_ptr<Bitmap> decoded;  // from the card's own file; shown when there
  int news_picture = -1;            // else this embedded one, -1 for none
};

std::vector<CardPicture> card_pictures;  // one per card of news_list
bool built = false;
uint32_t built_version = 0;  // news_list_version they were decoded for

Bitmap* EmbeddedNewsPicture(int index) {
  return index >= 0 && index < static_cast<int>(std::size(news_images)) ? news_images[index].get()
                                                                        : nullptr;
}

}  // namespace

void LoadNewsPictures() {
  if (built && built_version == news_list_version && card_pictures.size() == news_list.size())
    return;
  card_pictures.clear();
  card_pictures.resize(news_list.size());
  for (size_t i = 0; i < news_list.size(); ++i) {
    const NewsCard& card = news_list[i];
    CardPicture& picture = card_pictures[i];
    if (!card.picture_file.empty() && !ReadImageFile(card.picture_file, &picture.file_bytes))
      std::string().swap(picture.file_bytes);
    picture.news_picture = card.news_picture;
  }
  built = true;
  built_version = news_list_version;
}

Bitmap* NewsPicture(int index) {
  LoadNewsPictures();
  if (index < 0 || index >= static_cast<int>(card_pictures.size())) return nullptr;
  CardPicture& picture = card_pictures[static_cast<size_t>(index)];
  if (!picture.file_bytes.empty()) {
    picture.decoded = DecodeImageBytes(picture.file_bytes);
    std::string().swap(picture.file_bytes);  // its memory goes too
  }
  return picture.decoded ? picture.decoded.get() : EmbeddedNewsPicture(picture.news_picture);
}

void SetNewsPicture(int index, std::unique_ptr<Bitmap> picture) {
  LoadNewsPictures();
  if (index < 0 || index >= static_cast<int>(card_pictures.size())) return;
  CardPicture& card = card_pictures[static_cast<size_t>(index)];
  card.file_bytes.clear();
  card.decoded = std::move(picture);
  card.news_picture = -1;
}

void ReleaseNewsPictures() {
  card_pictures.clear();
  built = false;
}
