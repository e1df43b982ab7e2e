#pragma once
// Each news card painted once per look into a picture of its own (shadow,
// frame, photo, texts), which the carousel then draws at the card's
// rectangle in every frame. The shadow and frame are the same for every card
// of a layout: painted once, each picture begins as a copy of them. A slide moves and scales five cards for ten
// frames; painting each anew, with its six shadow layers, its scaled photo
// and its wrapped text, costs several times what drawing its picture does.
// Interface thread only.
#include "render/gdiplus_api.h"
#include "render/news_card.h"
#include "render/news_layout.h"

// Draws card `index` of the news list, as `look` says, in its featured or
// small layout into `rect` at `opacity`, from its picture (painted first when
// not yet kept).
// The picture is painted at the layout's resting size and blended into the
// rectangle, scaled to it while the card is between sizes; at rest it lands
// unscaled. Registers no hit region.
// Returns whether it had to paint the picture.
bool DrawNewsCardPicture(Gdiplus::Graphics& g, int index, const CardRect& rect, float opacity,
                         bool featured, const CardLook& look);

// Paints the picture of a card in a layout unless it is kept; true when it
// painted. Lets a slide paint the pictures it will need before it needs them.
bool PrepareNewsCardPicture(int index, bool featured, const CardLook& look);

// Paints the backs every card picture of a layout begins from, unless they
// are kept. Needs neither fonts nor news; start-up paints them on a thread
// of its own while the interface thread draws nothing.
void PrepareNewsCardBacks();

// Shutdown, before GDI+ goes: the pictures and the backs.
void ReleaseNewsCardPictures();
