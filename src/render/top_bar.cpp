// The top band: navigation row, community icons, minimise and close. The
// logo is part of the background picture; the band's uncovered parts drag
// the window.
#include <string>

#include "core/languages.h"
#include "render/fonts.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/painters.h"
#include "render/palette.h"
#include "render/text.h"

using namespace Gdiplus;

namespace {

struct NavigationEntry {
  const char* icon;
  const wchar_t* label;  // Portuguese key
  bool localized;        // "WIKI" reads the same in every language
  int hit_id;
};

const NavigationEntry kNavigation[] = {
    {"home", L"INÍCIO", true, kHitHome},      {"user", L"REGISTO", true, kHitNavFirst},
    {"book", L"WIKI", false, kHitNavFirst + 1}, {"cart", L"LOJA", true, kHitNavFirst + 2},
    {"headset", L"SUPORTE", true, kHitNavLast},
};

// In the order of TopBarInput::linked.
const char* const kCommunityIcons[kCommunityIconCount] = {"s_discord", "s_instagram", "s_tiktok",
                                                          "s_youtube", "s_facebook"};

// Labels are measured, so the entries and their regions move with the language.
void PaintNavigation(Graphics& g, const TopBarInput& input) {
  Font* font = GetFont(false, 11, kFontBold);
  float x = 224;
  for (size_t i = 0; i < std::size(kNavigation); ++i) {
    const NavigationEntry& entry = kNavigation[i];
    // The first entry is the launcher itself, always the active page.
    const bool lit = i == 0 || input.hover_id == entry.hit_id;
    const Argb colour = lit ? Palette::GoldLight : Palette::TextMuted;
    DrawTintedIcon(g, entry.icon, x + 7, 38, colour, 1.0f);
    const std::wstring label = entry.localized ? LocalizeIn(input.language, entry.label) : entry.label;
    const float b = DrawLabel(g, label, font, colour, x + 18, 38, kAlignLeft, 0) + 18;
    if (i == 0) {
      SolidBrush underline{Color(Palette::Gold)};
      g.FillRectangle(&underline, x - 6, 54.0f, b + 12, 2.0f);
    }
    AddHitRegion(x - 8, 24, b + 16, 30, entry.hit_id);
    if (i + 1 < std::size(kNavigation)) {
      SolidBrush dot{Color(Rgba(110, 90, 70, 255))};
      g.FillEllipse(&dot, x + b + 15, 37.0f, 3.0f, 3.0f);
    }
    x += b + 34;
  }
}

// An icon without a link is dimmed and does not brighten, but keeps its
// region so the row stays one clickable strip.
void PaintCommunity(Graphics& g, const TopBarInput& input) {
  for (int i = 0; i < static_cast<int>(std::size(kCommunityIcons)); ++i) {
    const int id = kHitSocialFirst + i;
    Argb colour = Rgba(226, 208, 180, 110);
    if (input.linked[i])
      colour = input.hover_id == id ? Rgba(255, 240, 210, 255) : Rgba(226, 208, 180, 255);
    DrawTintedIcon(g, kCommunityIcons[i], 750.0f + 30 * i, 38, colour, 1.0f);
    AddHitRegion(737.0f + 30 * i, 25, 26, 26, id);
  }
}

void PaintWindowButtons(Graphics& g, const TopBarInput& input) {
  DrawTintedIcon(g, "min", 938, 38, input.hover_id == kHitMinimise ? Palette::TextLight : Palette::TextMuted, 1.0f);
  AddHitRegion(924, 26, 28, 24, kHitMinimise);
  DrawTintedIcon(g, "close", 966, 38, input.hover_id == kHitClose ? Rgba(255, 140, 120, 255) : Palette::TextMuted,
                 1.0f);
  AddHitRegion(952, 26, 28, 24, kHitClose);
}

}  // namespace

void PaintTopBar(Graphics& g, const TopBarInput& input) {
  PaintNavigation(g, input);
  PaintCommunity(g, input);
  PaintWindowButtons(g, input);
}
