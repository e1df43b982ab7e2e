#pragma once
// TEMPORARY until the drawing toolkit lands: the three embedded news pictures
// (resources 216, 217, 218) that the toolkit loads at start-up.
#include <memory>

#include "render/gdiplus_api.h"

extern std::unique_ptr<Gdiplus::Bitmap> news_images[3];
