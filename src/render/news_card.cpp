#include "render/news_card.h"

#include "core/languages.h"
#include "render/fonts.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "render/text.h"

using namespace Gdiplus;

namespace {

constexpr Argb kTagRed = Rgba(150, 50, 40, 255);
constexpr Argb kRule = Rgba(170, 130, 100, 255);
constexpr Argb kPictureOutline = Rgba(90, 50, 30, 255);
constexpr Argb kBodyText = Rgba(80, 62, 50, 255);
constexpr Argb kSmallDate = Rgba(110, 90, 70, 255);
constexpr Argb kCaptionDate = Rgba(220, 200, 170, 255);

void DrawLine(Graphics& g, Argb colour, float x1, float y1, float x2, float y2) {
  Pen pen{Color(colour), 1};
  g.DrawLine(&pen, x1, y1, x2, y2);
}

void OutlineBox(Graphics& g, Argb colour, const CardRect& box) {
  Pen pen{Color(colour), 1};
  g.DrawRectangle(&pen, box.x, box.y, box.w, box.h);
}

// While painting, leaves out what lies 2 px and more inside the rounded
// rectangle: an opaque fill over it covers those pixels wholly (a pixel
// whose centre lies 2 px inside the edge lies wholly inside it), so what
// is painted under it there need not be.
template <typename Paint>
void PaintOutside(Graphics& g, float x, float y, float w, float h, float radius, Paint paint) {
  const GraphicsState unclipped = g.Save();
  GraphicsPath covered(FillModeAlternate);
  AddRoundedRect(covered, x + 2, y + 2, w - 4, h - 4, radius - 2);
  const Region inside(&covered);
  g.ExcludeClip(&inside);
  paint();
  g.Restore(unclipped);
}

void DrawShadowAndFrame(Graphics& g, const CardRect& r, float o) {
  const Argb shadow = Rgba(0, 0, 0, static_cast<uint8_t>(o * 18));
  const auto shadow_layers = [&] {
    for (int k = 6; k >= 1; --k) {
      const float s = static_cast<float>(k);
      FillRoundedRect(g, shadow, r.x - s + 3, r.y - s + 6, r.w + 2 * s, r.h + 2 * s, 8);
    }
  };
  const auto frame = [&] { FillRoundedRect(g, WithOpacity(Palette::Maroon, o), r.x, r.y, r.w, r.h, 6); };
  // Opaque, the frame hides the six shadow layers under it, and the
  // parchment the frame's colour: each is painted only where it shows, the
  // same pixels for a fraction of the work.
  if (o >= 1) {
    PaintOutside(g, r.x, r.y, r.w, r.h, 6, shadow_layers);
    PaintOutside(g, r.x + 5, r.y + 5, r.w - 10, r.h - 10, 4, frame);
  } else {
    shadow_layers();
    frame();
  }
  StrokeRoundedRect(g, WithOpacity(Rgba(150, 70, 50, 255), o), r.x, r.y, r.w, r.h, 6, 1);
  FillRoundedRect(g, WithOpacity(Palette::Parchment, o), r.x + 5, r.y + 5, r.w - 10, r.h - 10, 4);
}

// Dark gradient under the caption so light text reads on any picture.
void DrawCaption(Graphics& g, const NewsCard& card, const CardRect& r, float picture_bottom,
                 float picture_width, float o, int32_t language) {
  const float b = picture_bottom;
  LinearGradientBrush shade(PointF(0, b - 42), PointF(0, b), Color(Rgba(0, 0, 0, 0)),
                            Color(Rgba(0, 0, 0, static_cast<uint8_t>(o * 170))));
  // Without flipping, the row at the gradient's far end wraps to its start.
  shade.SetWrapMode(WrapModeTileFlipXY);
  g.FillRectangle(&shade, RectF(r.x + 12, b - 42, picture_width, 42));
  // Labels stay inside the picture box.
  const float label_width = picture_width - 20;
  DrawLabel(g, NewsCaptionText(language, card.tag), GetFont(true, 15, kFontBold),
            WithOpacity(Palette::TextLight, o), r.x + 22, b - 24, kAlignLeft, label_width);
  DrawLabel(g, card.date, GetFont(false, 8, kFontRegular), WithOpacity(kCaptionDate, o), r.x + 22,
            b - 9, kAlignLeft, label_width);
}

void DrawReadMore(Graphics& g, const CardRect& r, float o, const CardLook& look) {
  const float bottom = r.y + r.h;
  const CardRect button{r.x + 14, bottom - 48, r.w - 28, 32};
  const Argb face = look.read_more_lit ? Rgba(140, 46, 38, 255) : Rgba(110, 36, 30, 255);
  FillRoundedRect(g, WithOpacity(face, o), button.x, button.y, button.w, button.h, 4);
  StrokeRoundedRect(g, WithOpacity(Rgba(70, 20, 18, 255), o), button.x, button.y, button.w,
                    button.h, 4, 1);
  DrawLabel(g, LocalizeIn(look.language, L"VER MAIS"), GetFont(false, 10, kFontBold),
            WithOpacity(Palette::TextLight, o), button.x + button.w / 2, bottom - 32, kAlignCenter,
            button.w);
  RegisterFeaturedCardRegions(r);
}

void DrawSmallFooter(Graphics& g, const NewsCard& card, const CardRect& r, float o) {
  const float bottom = r.y + r.h;
  DrawLine(g, WithOpacity(kRule, o), r.x + 14, bottom - 30, r.x + r.w - 14, bottom - 30);
  // The date leaves room for the arrow at the right.
  DrawLabel(g, card.date, GetFont(false, 8, kFontRegular), WithOpacity(kSmallDate, o), r.x + 14,
            bottom - 18, kAlignLeft, r.w - 44);
  DrawTintedIcon(g, "arrow", r.x + r.w - 18, bottom - 18, WithOpacity(kTagRed, o), 1);
}

}  // namespace

void RegisterFeaturedCardRegions(const CardRect& r) {
  AddHitRegion(r.x + 14, r.y + r.h - 48, r.w - 28, 32, kHitReadMore);
  AddHitRegion(r.x, r.y, r.w, r.h - 52, kHitFeaturedCard);
}

std::wstring NewsTagLabel(int32_t language, const std::wstring& tag) {
  return tag == L"NOTAS" ? std::wstring(LocalizeIn(language, L"NOTAS")) : tag;
}

std::wstring NewsCaptionText(int32_t language, const std::wstring& tag) {
  std::wstring text =
      tag.empty() || tag == L"NOTAS" ? std::wstring(LocalizeIn(language, L"NOTAS")) : tag;
  // The system's own lower-casing, which knows accented capitals too
  // ("NOTÍCIAS" becomes Notícias), whatever the C runtime's locale.
  if (text.size() > 1) CharLowerBuffW(&text[1], static_cast<DWORD>(text.size() - 1));
  return text;
}

void DrawNewsPicture(Graphics& g, Bitmap* picture, const CardRect& box, float opacity) {
  if (!picture) return;
  const float iw = static_cast<float>(picture->GetWidth());
  const float ih = static_cast<float>(picture->GetHeight());
  const CardRect source = PictureSourceRect(iw, ih, box.w, box.h);
  if (source.w <= 0 || source.h <= 0) return;
  ColorMatrix matrix = {{{1, 0, 0, 0, 0},
                         {0, 1, 0, 0, 0},
                         {0, 0, 1, 0, 0},
                         {0, 0, 0, opacity, 0},
                         {0, 0, 0, 0, 1}}};
  ImageAttributes attributes;
  attributes.SetColorMatrix(&matrix, ColorMatrixFlagsDefault, ColorAdjustTypeDefault);
  // Bicubic scaling samples beyond the source rectangle; mirroring keeps
  // the box's edges from darkening with the transparent outside.
  attributes.SetWrapMode(WrapModeTileFlipXY);
  g.DrawImage(picture, RectF(box.x, box.y, box.w, box.h), source.x, source.y, source.w, source.h,
              UnitPixel, &attributes);
}

void PaintNewsCard(Graphics& g, const NewsCard& card, Bitmap* picture, const CardRect& r, float o,
                   bool featured, int32_t hit_id, const CardLook& look) {
  if (o <= 0.02f) return;
  PaintNewsCardBack(g, r, o);
  PaintNewsCardFront(g, card, picture, r, o, featured, hit_id, look);
}

void PaintNewsCardBack(Graphics& g, const CardRect& r, float o) { DrawShadowAndFrame(g, r, o); }

void PaintNewsCardFront(Graphics& g, const NewsCard& card, Bitmap* picture, const CardRect& r, float o,
                        bool featured, int32_t hit_id, const CardLook& look) {
  float picture_top = r.y + 12;
  float picture_height = 112;
  if (!featured) {
    DrawLabel(g, NewsTagLabel(look.language, card.tag), GetFont(false, 8, kFontBold),
              WithOpacity(kTagRed, o), r.x + r.w / 2, r.y + 16, kAlignCenter, r.w - 24);
    DrawLine(g, WithOpacity(kRule, o), r.x + 16, r.y + 26, r.x + r.w - 16, r.y + 26);
    picture_top = r.y + 34;
    picture_height = 70;
  }
  const CardRect picture_box{r.x + 12, picture_top, r.w - 24, picture_height};
  DrawNewsPicture(g, picture, picture_box, o);
  OutlineBox(g, WithOpacity(kPictureOutline, o), picture_box);
  const float picture_bottom = picture_top + picture_height;
  if (featured) DrawCaption(g, card, r, picture_bottom, picture_box.w, o, look.language);

  const float u = picture_bottom + (featured ? 12 : 10);
  DrawLabel(g, card.title, GetFont(true, featured ? 17.0f : 11.0f, kFontBold),
            WithOpacity(Palette::Ink, o), r.x + 14, u + (featured ? 9 : 6), kAlignLeft, r.w - 28);
  DrawWrappedText(g, card.text, GetFont(false, featured ? 9.5f : 8.0f, kFontRegular),
                  WithOpacity(kBodyText, o), r.x + 12, u + (featured ? 22 : 15), picture_box.w,
                  featured ? 64.0f : 70.0f);

  if (featured) {
    DrawReadMore(g, r, o, look);
    return;
  }
  DrawSmallFooter(g, card, r, o);
  if (hit_id != -1) AddHitRegion(r.x, r.y, r.w, r.h, hit_id);
}
