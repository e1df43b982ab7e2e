#include "content/links_format.h"

#include "content/web_address.h"
#include "core/ascii_text.h"

void ApplyLinkLines(const std::vector<std::wstring>& lines, LinkTable& table) {
  for (const std::wstring& raw : lines) {
    // Trimmed before the comment test, so " # shop=..." is a comment too.
    const std::wstring line = TrimBlanks(raw);
    if (line.empty() || line[0] == L'#') continue;
    const size_t equals = line.find(L'=');
    if (equals == std::wstring::npos) continue;
    const std::wstring key = TrimBlanks(std::wstring_view(line).substr(0, equals));
    const std::wstring value = TrimBlanks(std::wstring_view(line).substr(equals + 1));
    // An empty value is how the file takes a link away, built-in ones included.
    if (value.empty() || IsWebAddress(value)) table[key] = value;
  }
}
