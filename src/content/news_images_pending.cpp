// TEMPORARY until the drawing toolkit lands; see news_images_pending.h.
#include "content/news_images_pending.h"

std::unique_ptr<Gdiplus::Bitmap> news_images[3];
