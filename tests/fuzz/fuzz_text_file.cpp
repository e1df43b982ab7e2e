// The text file rules (news and links files): UTF-8 decoding and the line
// split. Decoded text is well-formed UTF-16 and a fixed point of encoding and
// decoding again; valid UTF-8 comes back byte for byte; lines never hold a
// line feed nor the characters their trimming removes.
#include "content/text_lines.h"
#include "fuzz_support.h"

namespace {

bool IsTrimmed(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

bool IsHigh(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = FuzzBytes(data, size);
  const std::wstring wide = Utf8ToWide(bytes);
  for (size_t i = 0; i < wide.size(); ++i) {
    const uint32_t c = static_cast<uint32_t>(wide[i]);
    FUZZ_CHECK(c <= 0xFFFF);
    if (IsHigh(c)) {
      FUZZ_CHECK(i + 1 < wide.size() && IsLow(static_cast<uint32_t>(wide[i + 1])));
      ++i;
    } else {
      FUZZ_CHECK(!IsLow(c));
    }
  }
  const std::string again = WideToUtf8(wide);
  FUZZ_CHECK(Utf8ToWide(again) == wide);
  if (wide.find(static_cast<wchar_t>(0xFFFD)) == std::wstring::npos) FUZZ_CHECK(again == bytes);

  std::string_view body = bytes;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  size_t line_feeds = 0;
  for (char c : body) line_feeds += c == '\n';
  const size_t expected_lines = line_feeds + (!body.empty() && body.back() != '\n' ? 1 : 0);
  const std::vector<std::wstring> lines = SplitTextLines(bytes);
  FUZZ_CHECK(lines.size() == expected_lines);
  for (const std::wstring& line : lines) {
    FUZZ_CHECK(line.find(L'\n') == std::wstring::npos);
    if (!line.empty()) FUZZ_CHECK(!IsTrimmed(line.front()) && !IsTrimmed(line.back()));
  }
  return 0;
}
