#pragma once
// The two font families of the run and the cache of their fonts. Created
// right after GDI+ starts, kept until the process ends. Interface thread only.
#include <cstdint>
#include <memory>

#include "render/gdiplus_api.h"

// Bold is the only style besides regular that painters use.
inline constexpr int kFontRegular = Gdiplus::FontStyleRegular;
inline constexpr int kFontBold = Gdiplus::FontStyleBold;

// Which candidate a family came from, for tests and diagnostics.
enum class FamilySource { kFirst, kSecond, kEmbedded, kGeneric, kNone };

struct FamilyChoice {
  std::unique_ptr<Gdiplus::FontFamily> family;  // null only with kNone
  FamilySource source = FamilySource::kNone;
};

// The first of the two named families that GDI+ can create. When neither
// exists (a Wine or Proton system without the four has none), the face the
// launcher carries for the kind (Noto Serif or Noto Sans, embedded in the
// executable, loaded into a private collection only then), so the
// interface keeps its design on any system; should that fail, GDI+'s
// generic serif or sans-serif family, and then the other generic one.
FamilyChoice ChooseFontFamily(const wchar_t* first, const wchar_t* second, bool serif);

// The names of the embedded families.
inline constexpr wchar_t kEmbeddedSerifFamily[] = L"Noto Serif";
inline constexpr wchar_t kEmbeddedSansFamily[] = L"Noto Sans";

// DisplayFamily: "Georgia", else "Times New Roman"; UiFamily: "Segoe UI",
// else "Arial"; each with the embedded face as its last resort. Logs a
// family that was missing. Also empties the font cache.
void CreateFontFamilies();
const Gdiplus::FontFamily* DisplayFamily();
const Gdiplus::FontFamily* UiFamily();
FamilySource DisplayFamilySource();
FamilySource UiFamilySource();

// The font of DisplayFamily (display true) or UiFamily at the size in pixels
// and the style. Sizes share a font when their tenths agree (8.5 and 8.54),
// the first request deciding its exact size. The cache owns the font; never
// null (a font whose family is missing reports a bad status and draws nothing).
Gdiplus::Font* GetFont(bool display, float size, int style);

// Whether the font is one of the cache's, which live until ReleaseFonts.
bool IsCachedFont(const Gdiplus::Font* font);

// Changes whenever the cache's fonts go (CreateFontFamilies, ReleaseFonts):
// whatever was kept by a cached font's address is stale from then on.
uint32_t FontGeneration();

// Shutdown, before GDI+ goes: a GDI+ object freed after it would crash in
// the exit code that runs the destructors of these process-wide holders.
void ReleaseFonts();
