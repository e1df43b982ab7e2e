#include "content/web_address.h"

namespace {

// Control characters (C0, DEL, C1), the space, the double quote, and the
// other characters Unicode counts as white space or as line and paragraph
// separators.
bool IsForbidden(wchar_t c) {
  if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == L'"') return true;
  switch (c) {
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
  }
  return c >= 0x2000 && c <= 0x200A;
}

}  // namespace

bool IsWebAddress(std::wstring_view url) {
  if (!url.starts_with(L"https://") && !url.starts_with(L"http://")) return false;
  for (wchar_t c : url)
    if (IsForbidden(c)) return false;
  return true;
}
