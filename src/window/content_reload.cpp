#include "window/content_reload.h"

#include "content/links.h"
#include "content/news.h"
#include "core/languages.h"
#include "window/carousel.h"

void ReloadContent() {
  LoadNews();
  LoadLinks();
  FitCarouselToNews(NewsCardCount());
}

void ChooseLanguage(int index) {
  // The news file has per-language variants of its fields, titles included,
  // so the new language may list fewer cards.
  if (SetLanguage(index)) ReloadContent();
}
