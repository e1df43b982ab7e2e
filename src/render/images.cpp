#include "render/images.h"

#include <shlwapi.h>

#include "core/scoped_handle.h"

using namespace Gdiplus;

IconSet icon_set;
std::unique_ptr<Bitmap> background_image;
std::unique_ptr<Bitmap> news_images[3];

namespace {

struct IconRow {
  const char* key;
  int resource_id;
};

// The order in which start-up loads them.
constexpr IconRow kIconRows[] = {
    {"home", 212},       {"user", 215},        {"book", 204},      {"cart", 205},
    {"headset", 211},    {"gear", 210},        {"repair", 214},    {"chev", 207},
    {"check", 206},      {"close", 208},       {"min", 213},       {"arrow", 203},
    {"folder", 209},     {"s_discord", 219},   {"s_instagram", 221}, {"s_tiktok", 222},
    {"s_youtube", 223},  {"s_facebook", 220},  {"f_pt", 202},      {"f_en", 201},
    {"f_es", 224},       {"f_fr", 225},        {"f_de", 226},      {"f_tr", 227},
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

void LoadEmbeddedImages() {
  background_image = LoadResourceBitmap(kBackgroundImageId);
  icon_set.clear();
  for (const IconRow& row : kIconRows) icon_set[row.key] = LoadResourceBitmap(row.resource_id);
  for (int i = 0; i < 3; ++i) news_images[i] = LoadResourceBitmap(kNewsImageIds[i]);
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
