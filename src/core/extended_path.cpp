#include "core/extended_path.h"

#include <vector>

namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// "\\?\..." as given, or a device path "\\.\...": both are passed to the
// system as they are, so they are left alone.
bool IsVerbatim(std::wstring_view path) {
  return path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' && (path[2] == L'?' || path[2] == L'.') &&
         path[3] == L'\\';
}

bool IsDrivePath(std::wstring_view path) {
  return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2]);
}

// Two separators and a server name; "\\?\" and "\\.\" in either slash are
// not servers.
bool IsUncPath(std::wstring_view path) {
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || IsSeparator(path[2]))
    return false;
  return !(path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]));
}

// Splits at either separator, dropping empty and "." segments and letting ".."
// take back the segment before it, but not any of the first `fixed` ones.
std::vector<std::wstring_view> CleanSegments(std::wstring_view rest, size_t fixed) {
  std::vector<std::wstring_view> segments;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::wstring_view segment = rest.substr(start, end - start);
    if (segment == L"..") {
      if (segments.size() > fixed) segments.pop_back();
    } else if (!segment.empty() && segment != L".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  return segments;
}

}  // namespace

bool IsExtendablePath(std::wstring_view path) {
  return path.starts_with(kExtendedPrefix) || IsDrivePath(path) || IsUncPath(path);
}

std::wstring ExtendedLengthPath(std::wstring_view path) {
  if (IsVerbatim(path)) return std::wstring(path);
  const bool drive = IsDrivePath(path);
  if (!drive && !IsUncPath(path)) return std::wstring(path);

  // A drive path keeps "C:" as its first segment; a UNC path keeps server and share.
  std::wstring out(drive ? kExtendedPrefix : kUncPrefix);
  const std::vector<std::wstring_view> segments = CleanSegments(path.substr(drive ? 0 : 2), drive ? 1 : 2);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += L'\\';
    out.append(segments[i]);
  }
  // "C:" alone would be the drive's current folder: its root needs the
  // separator. A path given with a final separator keeps it.
  if ((drive && segments.size() == 1) || IsSeparator(path.back())) out += L'\\';
  return out;
}
