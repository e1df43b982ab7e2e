#include "render/news_card_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "content/news.h"
#include "render/hit_regions.h"
#include "render/news_card.h"
#include "render/news_pictures.h"
#include "render/painters.h"

using namespace Gdiplus;

namespace {

// Room around the card for its shadow, which reaches 9 pixels right of the
// card and 12 below it.
constexpr int kMargin = 12;

// Everything a card's picture depends on: the card of the list as it is now
// (named by the list's version) and how it is drawn.
struct PictureKey {
  int index = -1;
  bool featured = false;
  uint32_t news_version = 0;
  CardLook look;  // read_more_lit only ever set for a featured card
  bool operator==(const PictureKey&) const = default;
};

// A card's picture: premultiplied 32-bit pixels in a section of memory, the
// form the system's alpha blend takes, which scales and blends it in one
// pass (the frame's own drawing library does so several times slower).
struct CardPicture {
  PictureKey key;
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
  CardPicture() = default;
  CardPicture(CardPicture&& other) noexcept { *this = std::move(other); }
  CardPicture& operator=(CardPicture&& other) noexcept {
    std::swap(key, other.key);
    std::swap(bitmap, other.bitmap);
    std::swap(width, other.width);
    std::swap(height, other.height);
    return *this;
  }
  CardPicture(const CardPicture&) = delete;
  CardPicture& operator=(const CardPicture&) = delete;
  ~CardPicture() {
    if (bitmap) DeleteObject(bitmap);
  }
};

// Two layouts of the five cards a slide shows, and a little more.
constexpr size_t kMaxPictures = 12;
std::vector<CardPicture> pictures;  // most recently used last

// The back of every card of a layout (shadow, frame, parchment), painted
// once: a card's picture begins as a copy of it. [0] small, [1] featured.
CardPicture backs[2];

PictureKey KeyFor(int index, bool featured, const CardLook& look) {
  return PictureKey{index, featured, news_list_version,
                    CardLook{look.language, featured && look.read_more_lit}};
}

CardRect RestingRect(bool featured) { return CardSlotRect(featured ? 0.0f : 1.0f); }

// A picture of the layout's size, cleared to transparent (as CreateDIBSection
// leaves it); *bits its pixels. False when there is no memory for one.
bool NewPicture(bool featured, CardPicture* picture, void** bits) {
  const CardRect rest = RestingRect(featured);
  const int width = static_cast<int>(rest.w) + 2 * kMargin;
  const int height = static_cast<int>(rest.h) + 2 * kMargin;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
  if (!bitmap || !*bits) {
    if (bitmap) DeleteObject(bitmap);
    return false;
  }
  picture->bitmap = bitmap;
  picture->width = width;
  picture->height = height;
  return true;
}

// Paints into the picture's pixels with the frame's modes; the card and its
// shadow go over what is there with their own alpha.
template <typename Paint>
void PaintInto(CardPicture* picture, void* bits, Paint paint) {
  {
    Bitmap pixels(picture->width, picture->height, picture->width * 4, PixelFormat32bppPARGB,
                  static_cast<BYTE*>(bits));
    Graphics g(&pixels);
    SetFrameGraphicsModes(g);
    paint(g);
    g.Flush(FlushIntentionSync);
  }
  GdiFlush();
}

// The kept back of the layout, painted first when it is not kept; null when
// there is no memory for one.
const CardPicture* BackOf(bool featured) {
  CardPicture& back = backs[featured ? 1 : 0];
  if (back.bitmap) return &back;
  void* bits = nullptr;
  if (!NewPicture(featured, &back, &bits)) return nullptr;
  const CardRect rest = RestingRect(featured);
  PaintInto(&back, bits, [&](Graphics& g) { PaintNewsCardBack(g, CardRect{kMargin, kMargin, rest.w, rest.h}, 1); });
  return &back;
}

bool PaintPicture(const PictureKey& key, CardPicture* picture) {
  const CardPicture* back = BackOf(key.featured);
  void* bits = nullptr;
  if (!back || !NewPicture(key.featured, picture, &bits)) return false;
  DIBSECTION section = {};
  if (GetObject(back->bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits) return false;
  std::memcpy(bits, section.dsBm.bmBits, static_cast<size_t>(picture->width) * picture->height * 4);
  const CardRect rest = RestingRect(key.featured);
  PaintInto(picture, bits, [&](Graphics& g) {
    // The card paints its regions as it would in the frame; a picture has none.
    const size_t regions = hit_regions.size();
    PaintNewsCardFront(g, news_list[static_cast<size_t>(key.index)], NewsPicture(key.index),
                       CardRect{kMargin, kMargin, rest.w, rest.h}, 1, key.featured, -1, key.look);
    hit_regions.resize(regions);
  });
  picture->key = key;
  return true;
}

// The kept picture for the key, moved to the end as the most recent; null
// when there is none.
const CardPicture* Find(const PictureKey& key) {
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (!(pictures[i].key == key)) continue;
    if (i + 1 != pictures.size()) {
      CardPicture found = std::move(pictures[i]);
      pictures.erase(pictures.begin() + static_cast<std::ptrdiff_t>(i));
      pictures.push_back(std::move(found));
    }
    return &pictures.back();
  }
  return nullptr;
}

const CardPicture* PaintAndKeep(const PictureKey& key) {
  CardPicture picture;
  if (!PaintPicture(key, &picture)) return nullptr;
  if (pictures.size() >= kMaxPictures) pictures.erase(pictures.begin());
  pictures.push_back(std::move(picture));
  return &pictures.back();
}

void Blend(Graphics& g, const CardPicture& picture, const CardRect& r, float opacity, bool featured) {
  const CardRect rest = RestingRect(featured);
  const float sx = r.w / rest.w;
  const float sy = r.h / rest.h;
  const int x = static_cast<int>(std::lround(r.x - kMargin * sx));
  const int y = static_cast<int>(std::lround(r.y - kMargin * sy));
  const int w = static_cast<int>(std::lround(picture.width * sx));
  const int h = static_cast<int>(std::lround(picture.height * sy));
  HDC target = g.GetHDC();
  if (!target) return;
  HDC source = CreateCompatibleDC(target);
  if (source) {
    HGDIOBJ previous = SelectObject(source, picture.bitmap);
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(std::lround(opacity * 255)), AC_SRC_ALPHA};
    GdiAlphaBlend(target, x, y, w, h, source, 0, 0, picture.width, picture.height, blend);
    SelectObject(source, previous);
    DeleteDC(source);
  }
  g.ReleaseHDC(target);
}

}  // namespace

bool PrepareNewsCardPicture(int index, bool featured, const CardLook& look) {
  if (index < 0 || index >= NewsCardCount()) return false;
  const PictureKey key = KeyFor(index, featured, look);
  if (Find(key)) return false;
  PaintAndKeep(key);
  return true;
}

bool DrawNewsCardPicture(Graphics& g, int index, const CardRect& r, float opacity, bool featured,
                         const CardLook& look) {
  if (index < 0 || index >= NewsCardCount() || opacity <= 0.02f) return false;
  const PictureKey key = KeyFor(index, featured, look);
  bool painted = false;
  const CardPicture* picture = Find(key);
  if (!picture) {
    picture = PaintAndKeep(key);
    painted = true;
  }
  if (picture) {
    Blend(g, *picture, r, std::min(opacity, 1.0f), featured);
    return painted;
  }
  // No memory for a picture: the card is painted straight into the frame.
  const size_t regions = hit_regions.size();
  PaintNewsCard(g, news_list[static_cast<size_t>(index)], NewsPicture(index), r, opacity, featured,
                -1, key.look);
  hit_regions.resize(regions);
  return painted;
}

void PrepareNewsCardBacks() {
  BackOf(false);
  BackOf(true);
}

void ReleaseNewsCardPictures() {
  pictures.clear();
  for (CardPicture& back : backs) back = CardPicture();
}
