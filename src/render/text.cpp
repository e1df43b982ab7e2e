#include "render/text.h"

#include <functional>
#include <map>
#include <tuple>

#include "render/fonts.h"
#include "render/text_fit.h"

using namespace Gdiplus;

FittedTextObserver fitted_text_observer = nullptr;

namespace {

constexpr float kDefaultLabelWidth = 2000;
constexpr float kLabelBoxHeight = 40;
// Anti-aliasing lays a faint fringe up to a pixel beyond a glyph's advance;
// fitting into a box this much narrower keeps that fringe inside the box.
constexpr float kInkAllowance = 1;

// Widths measured so far, by font, text rendering hint and text. A wrapped
// paragraph measures many candidate lines, and a sliding card asks for the
// same ones at a new width in every frame; kept, they cost one lookup.
using MeasureKey = std::tuple<const Font*, int, std::wstring>;
std::map<MeasureKey, float> measured_widths;
constexpr size_t kMaxMeasuredWidths = 8192;
std::map<const Font*, float> line_heights;
// The font cache's generation the kept measures belong to.
uint32_t measured_generation = 0;

// A font's address may be taken by another once the cache's fonts have gone.
void ForgetMeasuresOfGoneFonts() {
  if (measured_generation == FontGeneration()) return;
  ClearTextMeasures();
  measured_generation = FontGeneration();
}

// Typographic layout, one line, blanks at the end counted, nothing clipped:
// fitting decides what is drawn, and a glyph a hair past the box stays whole.
void SetLineFormat(StringFormat& format, int align) {
  StringAlignment horizontal = StringAlignmentFar;
  if (align == kAlignLeft) horizontal = StringAlignmentNear;
  if (align == kAlignCenter) horizontal = StringAlignmentCenter;
  format.SetAlignment(horizontal);
  format.SetFormatFlags(StringFormatFlagsNoWrap | StringFormatFlagsMeasureTrailingSpaces |
                        StringFormatFlagsNoClip);
  format.SetTrimming(StringTrimmingNone);
}

float MeasureLine(Graphics& g, const Font* font, const std::wstring& text) {
  StringFormat format(StringFormat::GenericTypographic());
  SetLineFormat(format, kAlignLeft);
  RectF measured;
  g.MeasureString(text.c_str(), static_cast<int>(text.size()), font, RectF(0, 0, 0, 0), &format, &measured);
  return measured.Width;
}

float LineWidth(Graphics& g, const Font* font, const std::wstring& text) {
  if (text.empty()) return 0;
  // Only the cache's fonts are kept by address: another font's address may
  // be taken by a different font once it is gone.
  if (!IsCachedFont(font)) return MeasureLine(g, font, text);
  ForgetMeasuresOfGoneFonts();
  MeasureKey key{font, static_cast<int>(g.GetTextRenderingHint()), text};
  auto found = measured_widths.find(key);
  if (found != measured_widths.end()) return found->second;
  const float width = MeasureLine(g, font, text);
  if (measured_widths.size() >= kMaxMeasuredWidths) measured_widths.clear();
  measured_widths.emplace(std::move(key), width);
  return width;
}

TextWidthFn WidthIn(Graphics& g, const Font* font) {
  return [&g, font](const std::wstring& text) { return LineWidth(g, font, text); };
}

using LineFitter = std::function<std::wstring(const std::wstring&, float, const TextWidthFn&)>;

float DrawFittedLabel(Graphics& g, const std::wstring& text, const Font* font, Argb colour, float x,
                      float y, int align, float max_width, const LineFitter& fit) {
  if (text.empty()) return 0;
  const float width = max_width > 0 ? max_width : kDefaultLabelWidth;
  float left = x - width;
  if (align == kAlignLeft) left = x;
  if (align == kAlignCenter) left = x - width / 2;
  const RectF box(left, y - kLabelBoxHeight / 2, width, kLabelBoxHeight);

  const std::wstring shown = fit(text, width - kInkAllowance, WidthIn(g, font));
  if (fitted_text_observer)
    fitted_text_observer(FittedText{text, {shown}, box.X, box.Y, box.Width, box.Height, font});
  if (shown.empty()) return 0;

  StringFormat format(StringFormat::GenericTypographic());
  SetLineFormat(format, align);
  format.SetLineAlignment(StringAlignmentCenter);
  SolidBrush brush{Color(colour)};
  g.DrawString(shown.c_str(), static_cast<int>(shown.size()), font, box, &format, &brush);
  // A cut label fills its box: what follows it is placed after the box.
  return shown == text ? std::min(width, LineWidth(g, font, shown)) : width;
}

}  // namespace

float DrawLabel(Graphics& g, const std::wstring& text, const Font* font, Argb colour, float x, float y,
                int align, float max_width) {
  return DrawFittedLabel(g, text, font, colour, x, y, align, max_width, FitTextLine);
}

float TextWidth(Graphics& g, const std::wstring& text, const Font* font) { return LineWidth(g, font, text); }

float MeasureLabel(Graphics& g, const std::wstring& text, const Font* font) {
  if (text.empty()) return 0;
  RectF measured;
  g.MeasureString(text.c_str(), static_cast<int>(text.size()), font, RectF(0, 0, 0, 0),
                  StringFormat::GenericTypographic(), &measured);
  return measured.Width;
}

float TextLineHeight(const Font* font) {
  const bool cached = IsCachedFont(font);
  if (cached) ForgetMeasuresOfGoneFonts();
  auto found = cached ? line_heights.find(font) : line_heights.end();
  if (found != line_heights.end()) return found->second;
  FontFamily family;
  float height = font->GetSize() * 1.2f;
  if (font->GetFamily(&family) == Ok) {
    const INT style = font->GetStyle();
    const UINT16 em = family.GetEmHeight(style);
    if (em > 0) height = font->GetSize() * family.GetLineSpacing(style) / em;
  }
  if (cached) line_heights.emplace(font, height);
  return height;
}

void DrawWrappedText(Graphics& g, const std::wstring& text, const Font* font, Argb colour, float x,
                     float y, float w, float h) {
  if (text.empty()) return;
  const float line_height = TextLineHeight(font);
  // Only whole lines: a line whose descenders would leave the box is not drawn.
  const int max_lines = line_height > 0 ? static_cast<int>((h + 0.01f) / line_height) : 0;
  // Lines start a fringe in from the left edge too: a glyph such as "J"
  // reaches left of where its line begins.
  const std::vector<std::wstring> lines =
      FitTextLines(text, w - 2 * kInkAllowance, max_lines, WidthIn(g, font));
  if (fitted_text_observer) fitted_text_observer(FittedText{text, lines, x, y, w, h, font});

  StringFormat format(StringFormat::GenericTypographic());
  SetLineFormat(format, kAlignLeft);
  SolidBrush brush{Color(colour)};
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const RectF line_box(x + kInkAllowance, y + line_height * static_cast<float>(i), w - kInkAllowance,
                         line_height);
    g.DrawString(lines[i].c_str(), static_cast<int>(lines[i].size()), font, line_box, &format, &brush);
  }
}

void ClearTextMeasures() {
  measured_widths.clear();
  line_heights.clear();
}
