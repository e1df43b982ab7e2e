#include "render/news_image_file.h"

#include <shlwapi.h>

#include "content/news_format.h"
#include "core/scoped_handle.h"

using namespace Gdiplus;

// A name such as "CON" or "COM1" passes the name rule but opens a device,
// whose reads could block the interface thread; those are refused before
// reading.
bool ReadImageFile(const std::wstring& path, std::string* bytes) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid() || GetFileType(file.handle) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.handle, &size) || size.QuadPart <= 0 ||
      static_cast<uint64_t>(size.QuadPart) > kMaxImageFileBytes)
    return false;
  // One byte more than its size, so a file that grew after the size query
  // is caught: it is being written, and its picture is refused. (The update
  // replaces a file by moving the whole new one into place.)
  const size_t expected = static_cast<size_t>(size.QuadPart);
  bytes->assign(expected + 1, '\0');
  size_t total = 0;
  while (total < bytes->size()) {
    DWORD got = 0;
    if (!ReadFile(file.handle, bytes->data() + total, static_cast<DWORD>(bytes->size() - total),
                  &got, nullptr))
      return false;
    if (got == 0) break;
    total += got;
  }
  bytes->resize(total);
  return total > 0 && total <= expected;
}

// Decodes through a memory stream and copies the pixels into a bitmap of our
// own: the copy forces the full decode now, so a picture that is damaged
// past its header fails here instead of drawing half, and the result no
// longer depends on the stream.
std::unique_ptr<Bitmap> DecodeImageBytes(const std::string& bytes) {
  const ScopedComRef<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                                       static_cast<UINT>(bytes.size())));
  if (!stream.object) return nullptr;
  std::unique_ptr<Bitmap> decoded(Bitmap::FromStream(stream.object));
  if (!decoded || decoded->GetLastStatus() != Ok) return nullptr;

  const UINT width = decoded->GetWidth();
  const UINT height = decoded->GetHeight();
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return nullptr;

  auto copy = std::make_unique<Bitmap>(static_cast<INT>(width), static_cast<INT>(height),
                                       PixelFormat32bppPARGB);
  if (copy->GetLastStatus() != Ok) return nullptr;
  {
    Graphics g(copy.get());
    if (g.GetLastStatus() != Ok) return nullptr;
    g.SetCompositingMode(CompositingModeSourceCopy);
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(PixelOffsetModeHalf);
    const Status drawn = g.DrawImage(decoded.get(), Rect(0, 0, static_cast<INT>(width),
                                                         static_cast<INT>(height)),
                                     0, 0, static_cast<INT>(width), static_cast<INT>(height),
                                     UnitPixel);
    if (drawn != Ok) return nullptr;
  }
  return copy;
}

std::unique_ptr<Bitmap> LoadImageFile(const std::wstring& path) {
  std::string bytes;
  if (!ReadImageFile(path, &bytes)) return nullptr;
  return DecodeImageBytes(bytes);
}
