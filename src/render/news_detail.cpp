// The modal view of one news card: large picture, whole text, and buttons to
// open the card's link or close the view.
#include <algorithm>

#include "content/news.h"
#include "core/languages.h"
#include "render/fonts.h"
#include "render/hit_regions.h"
#include "render/news_card.h"
#include "render/news_layout.h"
#include "render/news_pictures.h"
#include "render/painters.h"
#include "render/palette.h"
#include "render/text.h"
#include "render/widgets.h"

using namespace Gdiplus;

namespace {

constexpr CardRect kDetailBox{230, 70, 540, 380};
constexpr CardRect kDetailPicture{246, 86, 508, 150};
constexpr float kDetailTitleX = 248;
constexpr float kDetailTitleMaxWidth = 400;
constexpr float kDetailTextRight = 752;
// A date is a short text; an overlong one is cut rather than crowd out the title.
constexpr float kDetailDateMaxWidth = 240;
constexpr float kDetailGap = 16;

}  // namespace

void PaintNewsDetail(Graphics& g, const NewsDetailInput& input) {
  // The list may have been read again with fewer cards since the view opened.
  if (input.card < 0 || input.card >= NewsCardCount()) return;
  const NewsCard& card = news_list[input.card];

  DrawModalBackdrop(g, 130);
  DrawPanelBox(g, kDetailBox.x, kDetailBox.y, kDetailBox.w, kDetailBox.h);
  AddHitRegion(kDetailBox.x, kDetailBox.y, kDetailBox.w, kDetailBox.h, kModalBlocker);

  if (Bitmap* picture = NewsPicture(input.card)) {
    DrawNewsPicture(g, picture, kDetailPicture, 1);
    Pen outline{Color(Rgba(90, 50, 30, 255)), 1};
    g.DrawRectangle(&outline, kDetailPicture.x, kDetailPicture.y, kDetailPicture.w, kDetailPicture.h);
  }
  // The date first: the title gets only the room the date leaves, so a long
  // title ends in "…" before it could run under the date.
  const float date_width = DrawLabel(g, card.date, GetFont(false, 9, kFontRegular), Rgba(110, 90, 70, 255),
                                     kDetailTextRight, 256, kAlignRight, kDetailDateMaxWidth);
  const float title_room = kDetailTextRight - kDetailTitleX - (date_width > 0 ? date_width + kDetailGap : 0);
  DrawLabel(g, card.title, GetFont(true, 18, kFontBold), Palette::Ink, kDetailTitleX, 256, kAlignLeft,
            std::min(kDetailTitleMaxWidth, title_room));
  DrawWrappedText(g, card.text, GetFont(false, 10, kFontRegular), Rgba(70, 54, 44, 255), 246, 274,
                  508, 120);

  if (!card.link.empty())
    DrawButton(g, LocalizeIn(input.language, L"ABRIR"), 534, 404, 100, 30, false, kHitDetailOpen, "",
               input.hover_id);
  DrawButton(g, LocalizeIn(input.language, L"FECHAR"), 650, 404, 100, 30, true, kHitDetailClose, "",
             input.hover_id);
}
