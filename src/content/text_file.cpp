#include "content/text_file.h"

#include <windows.h>

#include <climits>

#include "core/file_content.h"

namespace {

bool IsTrimmed(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring Trim(std::wstring_view line) {
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && IsTrimmed(line[begin])) ++begin;
  while (end > begin && IsTrimmed(line[end - 1])) --end;
  return std::wstring(line.substr(begin, end - begin));
}

}  // namespace

std::wstring Utf8ToWide(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  const int written = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, wide.data(), length);
  if (written <= 0) return std::wstring();
  wide.resize(static_cast<size_t>(written));
  return wide;
}

std::vector<std::wstring> ReadTextLines(const std::wstring& path) {
  std::vector<std::wstring> lines;
  std::string bytes;
  if (ReadFileContent(path, kMaxTextFileBytes, &bytes) != FileReadResult::kRead) return lines;
  std::string_view text = bytes;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::wstring wide = Utf8ToWide(text);
  const std::wstring_view rest = wide;
  size_t start = 0;
  while (start < rest.size()) {
    const size_t lf = rest.find(L'\n', start);
    const size_t end = lf == std::wstring_view::npos ? rest.size() : lf;
    lines.push_back(Trim(rest.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}
