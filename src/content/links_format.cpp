#include "content/links_format.h"

#include "content/web_address.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring Trimmed(const std::wstring& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

void ApplyLinkLines(const std::vector<std::wstring>& lines, LinkTable& table) {
  for (const std::wstring& raw : lines) {
    // Trimmed before the comment test, so " # shop=..." is a comment too.
    const std::wstring line = Trimmed(raw);
    if (line.empty() || line[0] == L'#') continue;
    const size_t equals = line.find(L'=');
    if (equals == std::wstring::npos) continue;
    const std::wstring key = Trimmed(line.substr(0, equals));
    const std::wstring value = Trimmed(line.substr(equals + 1));
    // An empty value is how the file takes a link away, built-in ones included.
    if (value.empty() || IsWebAddress(value)) table[key] = value;
  }
}
