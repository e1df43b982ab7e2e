// The right half of the status strip: the buttons left of play (repair,
// language, options, as the window lists them) and the play button.
#include "core/languages.h"
#include "render/fonts.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "render/status_panel_model.h"
#include "render/status_panel_parts.h"
#include "render/text.h"

using namespace Gdiplus;

void PaintPlayButton(Graphics& g, const PlayButtonInput& input) {
  const bool enabled = input.enabled;
  if (enabled) {
    for (int n = kPlayGlowLayers; n >= 1; --n) {
      const uint8_t alpha = input.glow[n - 1];
      FillRoundedRect(g, Rgba(220, 120, 70, alpha), kPlayX - 2 * n, kPlayY - 2 * n, kPlayW + 4 * n,
                      kPlayH + 4 * n, 6);
    }
  }
  Argb top = Rgba(74, 32, 30, 255);
  Argb bottom = Rgba(62, 26, 24, 255);
  if (input.lit) {
    top = Rgba(170, 56, 42, 255);
    bottom = Rgba(120, 34, 26, 255);
  } else if (enabled) {
    top = Rgba(146, 44, 34, 255);
    bottom = Rgba(104, 30, 24, 255);
  }
  LinearGradientBrush face(PointF(0, kPlayY), PointF(0, kPlayY + kPlayH), Color(top), Color(bottom));
  face.SetWrapMode(WrapModeTile);
  GraphicsPath path;
  AddRoundedRect(path, kPlayX, kPlayY, kPlayW, kPlayH, 4);
  g.FillPath(&face, &path);
  StrokeRoundedRect(g, enabled ? Rgba(200, 120, 76, 255) : Rgba(100, 60, 50, 255), kPlayX, kPlayY, kPlayW,
                    kPlayH, 4, 1);
  DrawLabel(g, LocalizeIn(input.language, L"JOGAR"), GetFont(true, 16, kFontBold),
            enabled ? Palette::TextLight : Rgba(150, 120, 110, 255), kPlayX + kPlayW / 2, 501, kAlignCenter, 0);
  AddHitRegion(kPlayX, kPlayY, kPlayW, kPlayH, kHitPlay);
}

void PaintStripButtons(Graphics& g, const StripControlsInput& input, const StripButtonsLayout& layout) {
  for (size_t i = 0; i < input.buttons.size() && i < layout.slots.size(); ++i) {
    const StripButtonInput& button = input.buttons[i];
    const StripButtonSlot& slot = layout.slots[i];
    if (button.icon) {
      // A button that cannot act now stays dim, also under the mouse.
      Argb tint = button.lit ? Palette::TextLight : Palette::TextMuted;
      if (!button.enabled) tint = Rgba(168, 150, 130, 90);
      DrawTintedIcon(g, button.icon, slot.icon_x, slot.icon_y, tint, 1.15f);
    } else {
      const Language& language = kLanguages[input.language];
      DrawIcon(g, language.flag_icon, slot.box.x + 6, 494);
      DrawLabel(g, language.label, GetFont(false, 10, kFontBold), button.lit ? Palette::GoldLight : Palette::TextLight,
                slot.icon_x, 500, kAlignCenter, 0);
      DrawTintedIcon(g, "chev", slot.box.x + 56, 501, Palette::TextMuted, 0.8f);
    }
    AddHitRegion(slot.box.x, slot.box.y, slot.box.width, slot.box.height, button.id);
  }
  for (const PlacedLabel& label : layout.labels) DrawPlacedLabel(g, label);
}
