#include "render/widgets.h"

#include <algorithm>

#include "render/fonts.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "render/text.h"

using namespace Gdiplus;

namespace {

// Room a button's label may take: the face less a margin on each side, and
// less the icon with its gap when there is one.
constexpr float kButtonPadding = 8;
constexpr float kButtonIconRoom = 16;

}  // namespace

void DrawModalBackdrop(Graphics& g, uint8_t alpha) {
  SolidBrush brush{Color(Rgba(0, 0, 0, alpha))};
  g.FillRectangle(&brush, RectF(0, 0, 1000, 560));
  AddHitRegion(0, 0, 1000, 560, kModalBlocker);
}

void DrawPanelBox(Graphics& g, float x, float y, float w, float h) {
  for (int n = 8; n >= 1; --n) {
    const float s = static_cast<float>(n);
    FillRoundedRect(g, Rgba(0, 0, 0, 16), x - s, y - s + 4, w + 2 * s, h + 2 * s, 10);
  }
  FillRoundedRect(g, Palette::Maroon, x, y, w, h, 6);
  StrokeRoundedRect(g, Rgba(150, 70, 50, 255), x, y, w, h, 6, 1);
  FillRoundedRect(g, Palette::Parchment, x + 5, y + 5, w - 10, h - 10, 4);
}

void DrawButton(Graphics& g, const std::wstring& label, float x, float y, float w, float h, bool primary,
                int hit_id, const std::string& icon_key, int32_t hover_id) {
  const bool hovered = hit_id == hover_id;
  Argb face = hovered ? Rgba(226, 210, 182, 255) : Palette::ParchmentShade;
  if (primary) face = hovered ? Rgba(150, 48, 38, 255) : Rgba(132, 40, 32, 255);
  FillRoundedRect(g, face, x, y, w, h, 3);
  StrokeRoundedRect(g, primary ? Rgba(80, 20, 18, 255) : Rgba(150, 120, 90, 255), x, y, w, h, 3, 1);

  const Font* font = GetFont(false, 8.5f, kFontBold);
  // A label too long for its button is cut inside the face, clear of the icon.
  const float room = w - kButtonPadding - (icon_key.empty() ? 0 : kButtonIconRoom);
  const float tw = std::min(MeasureLabel(g, label, font), room);
  float cx = x + w / 2;
  const float cy = y + h / 2;
  const Argb ink = primary ? Palette::TextLight : Palette::Ink;
  if (!icon_key.empty()) {
    DrawTintedIcon(g, icon_key, cx - tw / 2 - 4, cy, ink, 0.85f);
    cx += 8;
  }
  DrawLabel(g, label, font, ink, cx, cy, kAlignCenter, room);
  AddHitRegion(x, y, w, h, hit_id);
}
