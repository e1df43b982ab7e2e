#include "render/images.h"

#include <shlwapi.h>

#include "core/scoped_handle.h"

using namespace Gdiplus;

IconSet icon_set;
std::unique_ptr<Bitmap> background_image;
std::unique_ptr<Bitmap> news_images[3];

namespace {

// The glyphs and flags lie side by side in one picture, left to right in
// this order, each at the sheet's top edge (resources/images/glyphs.png,
// which scripts/render_art.sh puts together from the single pictures): one
// decode gives all 24, where decoding each on its own costs a decoder's
// set-up 24 times.
struct GlyphRow {
  const char* key;
  int width, height;
};

constexpr GlyphRow kGlyphRows[] = {
    {"home", 16, 16},      {"user", 16, 16},      {"book", 16, 16},        {"cart", 16, 16},
    {"headset", 16, 16},   {"gear", 16, 16},      {"repair", 16, 16},      {"chev", 16, 16},
    {"check", 16, 16},     {"close", 16, 16},     {"min", 16, 16},         {"arrow", 16, 16},
    {"folder", 16, 16},    {"s_discord", 17, 17}, {"s_instagram", 17, 17}, {"s_tiktok", 17, 17},
    {"s_youtube", 17, 17}, {"s_facebook", 17, 17}, {"f_pt", 18, 12},       {"f_en", 18, 12},
    {"f_es", 18, 12},      {"f_fr", 18, 12},      {"f_de", 18, 12},        {"f_tr", 18, 12},
};

Bitmap* FindIcon(const std::string& key) {
  auto found = icon_set.find(key);
  return found == icon_set.end() ? nullptr : found->second.get();
}

}  // namespace

std::unique_ptr<Bitmap> LoadResourceBitmap(int resource_id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(resource_id), MAKEINTRESOURCEW(10) /* RCDATA */);
  if (!info) return nullptr;
  HGLOBAL handle = LoadResource(module, info);
  const DWORD size = SizeofResource(module, info);
  const void* bytes = handle ? LockResource(handle) : nullptr;
  if (!bytes || size == 0) return nullptr;
  // The stream holds its own copy; GDI+ keeps a reference to it for as long
  // as the bitmap lives, so ours need not outlive this function.
  const ScopedComRef<IStream> stream(SHCreateMemStream(static_cast<const BYTE*>(bytes), size));
  if (!stream.object) return nullptr;
  std::unique_ptr<Bitmap> bitmap(Bitmap::FromStream(stream.object));
  if (bitmap && bitmap->GetLastStatus() != Ok) bitmap.reset();
  return bitmap;
}

void LoadEmbeddedIcons() {
  icon_set.clear();
  const std::unique_ptr<Bitmap> sheet = LoadResourceBitmap(kGlyphSheetId);
  int x = 0;
  for (const GlyphRow& row : kGlyphRows) {
    std::unique_ptr<Bitmap> icon;
    // A sheet too small for a row leaves that icon out, as a missing picture would.
    if (sheet && x + row.width <= static_cast<int>(sheet->GetWidth()) &&
        row.height <= static_cast<int>(sheet->GetHeight())) {
      icon.reset(sheet->Clone(Rect(x, 0, row.width, row.height), PixelFormat32bppARGB));
      if (icon && icon->GetLastStatus() != Ok) icon.reset();
    }
    icon_set[row.key] = std::move(icon);
    x += row.width;
  }
}

void LoadBackgroundImage() { background_image = LoadResourceBitmap(kBackgroundImageId); }

void LoadEmbeddedNewsPictures() {
  for (int i = 0; i < 3; ++i) news_images[i] = LoadResourceBitmap(kNewsImageIds[i]);
}

void LoadEmbeddedImages() {
  LoadBackgroundImage();
  LoadEmbeddedIcons();
  LoadEmbeddedNewsPictures();
}

void ReleaseEmbeddedImages() {
  background_image.reset();
  icon_set.clear();
  for (auto& image : news_images) image.reset();
}

void DrawIcon(Graphics& g, const std::string& key, float x, float y) {
  Bitmap* icon = FindIcon(key);
  if (!icon) return;
  g.DrawImage(icon, x, y, static_cast<REAL>(icon->GetWidth()), static_cast<REAL>(icon->GetHeight()));
}

void DrawTintedIcon(Graphics& g, const std::string& key, float cx, float cy, Argb tint, float scale) {
  Bitmap* icon = FindIcon(key);
  if (!icon) return;
  const float iw = static_cast<float>(icon->GetWidth());
  const float ih = static_cast<float>(icon->GetHeight());
  const float w = iw * scale;
  const float h = ih * scale;
  const Color c(tint);
  ColorMatrix matrix = {{{c.GetR() / 255.0f, 0, 0, 0, 0},
                         {0, c.GetG() / 255.0f, 0, 0, 0},
                         {0, 0, c.GetB() / 255.0f, 0, 0},
                         {0, 0, 0, c.GetA() / 255.0f, 0},
                         {0, 0, 0, 0, 1}}};
  ImageAttributes attributes;
  attributes.SetColorMatrix(&matrix, ColorMatrixFlagsDefault, ColorAdjustTypeDefault);
  g.DrawImage(icon, RectF(cx - w / 2, cy - h / 2, w, h), 0, 0, iw, ih, UnitPixel, &attributes);
}
