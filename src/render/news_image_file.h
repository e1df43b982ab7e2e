#pragma once
// Pictures of the news file: bytes from the folder launcher, which the patch
// server delivers, so nothing about them is trusted before it decodes.
#include <memory>
#include <string>

#include "render/gdiplus_api.h"

// The picture in the file, fully decoded; null when the file cannot be
// opened, is not a plain disk file, is empty or larger than 8 MiB, does not
// decode, or decodes to more than kMaxImageSide pixels on a side.
std::unique_ptr<Gdiplus::Bitmap> LoadImageFile(const std::wstring& path);
