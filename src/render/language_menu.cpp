// The pop-up list of the six interface languages above the chooser. Its
// blockers come first, so the rows win where they lie and everything else
// under the menu is deaf to the mouse.
#include "core/languages.h"
#include "render/fonts.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/painters.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "render/text.h"

using namespace Gdiplus;

namespace {

constexpr float kBoxX = 590, kBoxY = 306, kBoxW = 180, kBoxH = 170;

float RowCentre(int row) { return 326.0f + 26 * row; }

}  // namespace

static_assert(kHitLanguageLast - kHitLanguageFirst + 1 == kLanguageCount);

void PaintLanguageMenu(Graphics& g, const LanguageMenuInput& input) {
  AddHitRegion(0, 0, 1000, 560, kModalBlocker);
  FillRoundedRect(g, Rgba(30, 14, 12, 245), kBoxX, kBoxY, kBoxW, kBoxH, 4);
  StrokeRoundedRect(g, Rgba(110, 70, 50, 255), kBoxX, kBoxY, kBoxW, kBoxH, 4, 1);
  AddHitRegion(kBoxX, kBoxY, kBoxW, kBoxH, kModalBlocker);

  Font* label_font = GetFont(false, 8, kFontBold);
  Font* name_font = GetFont(false, 9, kFontRegular);
  const int current = input.language;
  for (int i = 0; i < kLanguageCount; ++i) {
    const float y = RowCentre(i);
    const bool selected = i == current;
    const bool hovered = input.hover_id == kHitLanguageFirst + i;
    // The current row keeps its own background under the mouse.
    if (selected || hovered)
      FillRoundedRect(g, selected ? Rgba(70, 30, 26, 255) : Rgba(52, 24, 20, 255), 596, y - 11, 168, 22, 3);
    DrawIcon(g, kLanguages[i].flag_icon, 602, y - 6);
    DrawLabel(g, kLanguages[i].label, label_font, Palette::TextMuted, 626, y, kAlignLeft, 0);
    DrawLabel(g, kLanguages[i].name, name_font, selected || hovered ? Palette::TextLight : Palette::TextMuted,
              646, y, kAlignLeft, 0);
    if (selected) DrawTintedIcon(g, "check", 752, y, Palette::Gold, 0.8f);
    AddHitRegion(596, y - 12, 168, 24, kHitLanguageFirst + i);
  }
}
