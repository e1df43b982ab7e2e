#include "render/text.h"

using namespace Gdiplus;

namespace {

constexpr float kDefaultLabelWidth = 2000;
constexpr float kLabelBoxHeight = 40;

}  // namespace

float DrawLabel(Graphics& g, const std::wstring& text, const Font* font, Argb colour, float x, float y,
                int align, float max_width) {
  if (text.empty()) return 0;
  StringFormat format(StringFormat::GenericTypographic());
  StringAlignment horizontal = StringAlignmentFar;
  if (align == kAlignLeft) horizontal = StringAlignmentNear;
  if (align == kAlignCenter) horizontal = StringAlignmentCenter;
  format.SetAlignment(horizontal);
  format.SetLineAlignment(StringAlignmentCenter);
  format.SetFormatFlags(StringFormatFlagsNoWrap | StringFormatFlagsMeasureTrailingSpaces);
  format.SetTrimming(StringTrimmingEllipsisCharacter);

  const float width = max_width > 0 ? max_width : kDefaultLabelWidth;
  float left = x - width;
  if (align == kAlignLeft) left = x;
  if (align == kAlignCenter) left = x - width / 2;
  const RectF box(left, y - kLabelBoxHeight / 2, width, kLabelBoxHeight);

  SolidBrush brush{Color(colour)};
  const int length = static_cast<int>(text.size());
  // Wine drawing on a screen-compatible buffer lets the cut glyph run a few
  // pixels past the box; an explicit clip keeps the label inside it there too.
  Region saved;
  g.GetClip(&saved);
  g.IntersectClip(box);
  g.DrawString(text.c_str(), length, font, box, &format, &brush);
  g.SetClip(&saved);

  RectF measured;
  g.MeasureString(text.c_str(), length, font, RectF(0, 0, 0, 0), &format, &measured);
  return std::min(width, measured.Width);
}

float MeasureLabel(Graphics& g, const std::wstring& text, const Font* font) {
  if (text.empty()) return 0;
  RectF measured;
  g.MeasureString(text.c_str(), static_cast<int>(text.size()), font, RectF(0, 0, 0, 0),
                  StringFormat::GenericTypographic(), &measured);
  return measured.Width;
}

void DrawWrappedText(Graphics& g, const std::wstring& text, const Font* font, Argb colour, float x,
                     float y, float w, float h) {
  if (text.empty()) return;
  StringFormat format(0, LANG_NEUTRAL);
  format.SetTrimming(StringTrimmingEllipsisWord);
  SolidBrush brush{Color(colour)};
  // Windows clips a partly visible last line at the box; Wine draws it whole.
  // An explicit clip gives both the same picture.
  Region saved;
  g.GetClip(&saved);
  g.IntersectClip(RectF(x, y, w, h));
  g.DrawString(text.c_str(), static_cast<int>(text.size()), font, RectF(x, y, w, h), &format, &brush);
  g.SetClip(&saved);
}
