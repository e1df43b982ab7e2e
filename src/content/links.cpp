#include "content/links.h"

#include "content/text_file.h"
#include "core/build_config.h"
#include "core/paths.h"

LinkTable link_table;

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring Trimmed(const std::wstring& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wstring(prefix).size(), prefix) == 0;
}

}  // namespace

bool IsWebAddress(const std::wstring& url) {
  return StartsWith(url, L"https://") || StartsWith(url, L"http://");
}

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

LinkTable BuiltInLinks() {
  LinkTable table;
  table[L"support"] = KORVAN_SUPPORT_URL_W;
  table[L"discord"] = KORVAN_SUPPORT_URL_W;
  return table;
}

std::wstring LinksFilePath() {
  return PathJoin(PathJoin(launcher_paths.base_dir, L"launcher"), L"links.txt");
}

void LoadLinks() {
  LinkTable table = BuiltInLinks();
  ApplyLinkLines(ReadTextLines(LinksFilePath()), table);
  link_table = std::move(table);
}

std::wstring LinkUrl(const std::wstring& key) {
  auto found = link_table.find(key);
  return found == link_table.end() ? std::wstring() : found->second;
}
