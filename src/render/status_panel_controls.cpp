// The right half of the status strip: repair, language, options and play.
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

namespace {

constexpr float kPlayX = 756, kPlayY = 480, kPlayW = 188, kPlayH = 42;

}  // namespace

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
            enabled ? Palette::TextLight : Rgba(150, 120, 110, 255), 850, 501, kAlignCenter, 0);
  AddHitRegion(kPlayX, kPlayY, kPlayW, kPlayH, kHitPlay);
}

void PaintStripControls(Graphics& g, const StripControlsInput& input) {
  // A run in progress cannot be repaired; the icon stays dim under the mouse.
  Argb repair = input.hover_id == kHitRepair ? Palette::TextLight : Palette::TextMuted;
  if (input.running) repair = Rgba(168, 150, 130, 90);
  DrawTintedIcon(g, "repair", 505, 500, repair, 1.15f);
  AddHitRegion(490, 486, 30, 28, kHitRepair);

  const Language& language = kLanguages[input.language];
  DrawIcon(g, language.flag_icon, 648, 494);
  const bool chooser_lit = input.hover_id == kHitLanguage || input.language_menu_open;
  DrawLabel(g, language.label, GetFont(false, 10, kFontBold), chooser_lit ? Palette::GoldLight : Palette::TextLight,
            680, 500, kAlignCenter, 0);
  DrawTintedIcon(g, "chev", 698, 501, Palette::TextMuted, 0.8f);
  AddHitRegion(642, 486, 66, 28, kHitLanguage);

  const bool gear_lit = input.hover_id == kHitOptions || input.options_open;
  DrawTintedIcon(g, "gear", 728, 500, gear_lit ? Palette::TextLight : Palette::TextMuted, 1.15f);
  AddHitRegion(714, 486, 28, 28, kHitOptions);
}
