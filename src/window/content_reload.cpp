#include "window/content_reload.h"

#include "content/links.h"
#include "content/news.h"
#include "core/languages.h"
#include "render/news_pictures.h"
#include "window/carousel.h"

void ReloadContent() {
  LoadNews();
  LoadNewsPictures();
  LoadLinks();
  FitCarouselToNews(NewsCardCount());
}

void ChooseLanguage(int index) {
  // The news file has per-language variants of its fields, titles included,
  // so the new language may list fewer cards.
  if (SetLanguage(index)) ReloadContent();
}
