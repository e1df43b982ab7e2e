#pragma once
// Pictures of the news file: bytes from the folder launcher, which the patch
// server delivers, so nothing about them is trusted before it decodes.
#include <memory>
#include <string>

#include "render/gdiplus_api.h"

// The whole file, if it can be opened and is a plain disk file of 1 byte to
// 8 MiB that does not grow while it is read; false otherwise.
bool ReadImageFile(const std::wstring& path, std::string* bytes);

// The picture in the bytes, fully decoded; null when they do not decode, or
// decode to more than kMaxImageSide pixels on a side.
std::unique_ptr<Gdiplus::Bitmap> DecodeImageBytes(const std::string& bytes);

// Both: the picture in the file, fully decoded, or null.
std::unique_ptr<Gdiplus::Bitmap> LoadImageFile(const std::wstring& path);
