#include "render/fonts.h"

#include <map>
#include <set>
#include <tuple>
#include <vector>
#include <cwchar>

#include "core/run_log.h"
#include "resource_ids.h"

using namespace Gdiplus;

namespace {

FamilyChoice display_family;
FamilyChoice ui_family;

using FontKey = std::tuple<bool, int, int>;  // (display family, size x 10 truncated, style)
std::map<FontKey, std::unique_ptr<Font>> font_cache;
std::set<const Font*> cached_fonts;
uint32_t font_generation = 0;  // see FontGeneration

std::unique_ptr<FontFamily> NamedFamily(const wchar_t* name, const FontCollection* collection = nullptr) {
  auto family = std::make_unique<FontFamily>(name, collection);
  if (family->GetLastStatus() != Ok || !family->IsAvailable()) return nullptr;
  return family;
}

// The faces the executable carries, one collection for both kinds, made
// the first time a family is missing: a system with the named families
// never reads them. The collection must outlive every family and font
// made from it; the resources' bytes live as long as the module.
std::unique_ptr<PrivateFontCollection> embedded_faces;
bool embedded_serif_loaded = false;
bool embedded_sans_loaded = false;

bool AddEmbeddedFace(int resource_id) {
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(resource_id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  const HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(nullptr, found) : 0;
  return bytes && size > 0 && embedded_faces->AddMemoryFont(bytes, static_cast<INT>(size)) == Ok;
}

std::unique_ptr<FontFamily> EmbeddedFamily(bool serif) {
  // GDI+ objects come from GdipAlloc, which answers null when out of memory.
  if (!embedded_faces) embedded_faces.reset(new PrivateFontCollection());
  if (!embedded_faces || embedded_faces->GetLastStatus() != Ok) return nullptr;
  bool& loaded = serif ? embedded_serif_loaded : embedded_sans_loaded;
  if (!loaded) {
    // Regular and bold: a private family has no bold unless it holds one.
    const bool regular = AddEmbeddedFace(serif ? IDR_FONT_SERIF_REGULAR : IDR_FONT_SANS_REGULAR);
    const bool bold = AddEmbeddedFace(serif ? IDR_FONT_SERIF_BOLD : IDR_FONT_SANS_BOLD);
    loaded = regular && bold;
  }
  // Taken from the collection's list, not looked up by name: Wine lists a
  // memory font but does not find it by name (Windows does both).
  const wchar_t* wanted = serif ? kEmbeddedSerifFamily : kEmbeddedSansFamily;
  const INT count = embedded_faces->GetFamilyCount();
  if (count <= 0) return nullptr;
  std::vector<FontFamily> families(static_cast<size_t>(count));
  INT found = 0;
  if (embedded_faces->GetFamilies(count, families.data(), &found) != Ok) return nullptr;
  for (INT i = 0; i < found; ++i) {
    wchar_t name[LF_FACESIZE] = {};
    if (families[i].GetFamilyName(name) != Ok || wcscmp(name, wanted) != 0) continue;
    std::unique_ptr<FontFamily> family(families[i].Clone());
    if (family && family->GetLastStatus() == Ok) return family;
  }
  return nullptr;
}

const char* SourceName(FamilySource source) {
  switch (source) {
    case FamilySource::kEmbedded: return "the built-in face";
    case FamilySource::kGeneric: return "the system's generic family";
    default: return "nothing";
  }
}

}  // namespace

FamilyChoice ChooseFontFamily(const wchar_t* first, const wchar_t* second, bool serif) {
  FamilyChoice choice;
  if ((choice.family = NamedFamily(first))) {
    choice.source = FamilySource::kFirst;
  } else if ((choice.family = NamedFamily(second))) {
    choice.source = FamilySource::kSecond;
  } else if ((choice.family = EmbeddedFamily(serif))) {
    choice.source = FamilySource::kEmbedded;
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
  // What a player's screen looks like depends on it: support can read it.
  if (display_family.source != FamilySource::kFirst && display_family.source != FamilySource::kSecond)
    RunLog("fonts: neither Georgia nor Times New Roman is installed; %s is used", SourceName(display_family.source));
  if (ui_family.source != FamilySource::kFirst && ui_family.source != FamilySource::kSecond)
    RunLog("fonts: neither Segoe UI nor Arial is installed; %s is used", SourceName(ui_family.source));
}

FamilySource DisplayFamilySource() { return display_family.source; }
FamilySource UiFamilySource() { return ui_family.source; }

const FontFamily* DisplayFamily() { return display_family.family.get(); }
const FontFamily* UiFamily() { return ui_family.family.get(); }

void ReleaseFonts() {
  ++font_generation;
  font_cache.clear();
  cached_fonts.clear();
  display_family = FamilyChoice{};
  ui_family = FamilyChoice{};
  embedded_faces.reset();  // after every family made from it
  embedded_serif_loaded = false;
  embedded_sans_loaded = false;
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
