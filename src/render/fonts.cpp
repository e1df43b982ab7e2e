#include "render/fonts.h"

#include <map>
#include <set>
#include <tuple>


using namespace Gdiplus;

namespace {

FamilyChoice display_family;
FamilyChoice ui_family;

using FontKey = std::tuple<bool, int, int>;  // (display family, size x 10 truncated, style)
std::map<FontKey, std::unique_ptr<Font>> font_cache;
std::set<const Font*> cached_fonts;
uint32_t font_generation = 0;  // see FontGeneration

std::unique_ptr<FontFamily> NamedFamily(const wchar_t* name) {
  auto family = std::make_unique<FontFamily>(name);
  if (family->GetLastStatus() != Ok || !family->IsAvailable()) return nullptr;
  return family;
}

}  // namespace

FamilyChoice ChooseFontFamily(const wchar_t* first, const wchar_t* second, bool serif) {
  FamilyChoice choice;
  if ((choice.family = NamedFamily(first))) {
    choice.source = FamilySource::kFirst;
  } else if ((choice.family = NamedFamily(second))) {
    choice.source = FamilySource::kSecond;
  } else {
    // Windows always has both generic families; a Wine prefix without
    // Wine's own fonts lacks the sans-serif one (it maps it to Tahoma), so
    // the other generic family is the last resort before no text at all.
    for (bool generic_serif : {serif, !serif}) {
      const FontFamily* generic =
          generic_serif ? FontFamily::GenericSerif() : FontFamily::GenericSansSerif();
      if (!generic || generic->GetLastStatus() != Ok) continue;
      choice.family.reset(generic->Clone());
      if (choice.family && choice.family->GetLastStatus() == Ok) {
        choice.source = FamilySource::kGeneric;
        break;
      }
      choice.family.reset();
    }
  }
  return choice;
}

void CreateFontFamilies() {
  ++font_generation;
  font_cache.clear();
  cached_fonts.clear();
  display_family = ChooseFontFamily(L"Georgia", L"Times New Roman", true);
  ui_family = ChooseFontFamily(L"Segoe UI", L"Arial", false);
}

const FontFamily* DisplayFamily() { return display_family.family.get(); }
const FontFamily* UiFamily() { return ui_family.family.get(); }

void ReleaseFonts() {
  ++font_generation;
  font_cache.clear();
  cached_fonts.clear();
  display_family = FamilyChoice{};
  ui_family = FamilyChoice{};
}

bool IsCachedFont(const Font* font) { return cached_fonts.count(font) != 0; }

uint32_t FontGeneration() { return font_generation; }

Font* GetFont(bool display, float size, int style) {
  const FontKey key{display, static_cast<int>(size * 10.0f), style};
  auto found = font_cache.find(key);
  if (found != font_cache.end()) return found->second.get();
  const FontFamily* family = display ? DisplayFamily() : UiFamily();
  std::unique_ptr<Font> font;
  if (family) {
    font = std::make_unique<Font>(family, size, style, UnitPixel);
  } else {
    // No family at all: a font by name keeps callers free of null checks; it
    // carries an error status, so GDI+ draws nothing with it.
    font = std::make_unique<Font>(display ? L"Georgia" : L"Segoe UI", size, style, UnitPixel);
  }
  Font* result = font.get();
  cached_fonts.insert(result);
  font_cache.emplace(key, std::move(font));
  return result;
}
