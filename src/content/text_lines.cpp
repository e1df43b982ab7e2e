#include "content/text_lines.h"

#include <cstdint>

#include "core/ascii_text.h"

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

void AppendCodePoint(uint32_t code_point, std::wstring* out) {
  if (code_point < 0x10000) {
    out->push_back(static_cast<wchar_t>(code_point));
    return;
  }
  code_point -= 0x10000;
  out->push_back(static_cast<wchar_t>(0xD800 + (code_point >> 10)));
  out->push_back(static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF)));
}

}  // namespace

std::wstring Utf8ToWide(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++at;
      continue;
    }
    // The continuation bytes a lead byte needs, and the range its first one
    // must lie in: narrower than 80..BF where that rules out overlong forms
    // (E0, F0), surrogates (ED) and values past U+10FFFF (F4).
    int needed = 0;
    unsigned char low = 0x80, high = 0xBF;
    uint32_t code_point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
      code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      code_point = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      code_point = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out.push_back(kReplacement);  // a continuation byte or a lead byte no form uses
      ++at;
      continue;
    }
    size_t next = at + 1;
    bool whole = true;
    for (int i = 0; i < needed; ++i, ++next) {
      if (next >= bytes.size()) {
        whole = false;
        break;
      }
      const unsigned char c = static_cast<unsigned char>(bytes[next]);
      if (c < low || c > high) {
        whole = false;
        break;
      }
      code_point = (code_point << 6) | (c & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    // A broken sequence is one replacement; the byte that broke it starts
    // the next character.
    if (whole) {
      AppendCodePoint(code_point, &out);
    } else {
      out.push_back(kReplacement);
    }
    at = next;
  }
  return out;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    // A four-byte wchar_t may hold a whole code point where Windows holds a pair.
    uint32_t c = static_cast<uint32_t>(wide[i]);
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const uint32_t next = i + 1 < wide.size() ? static_cast<uint32_t>(wide[i + 1]) : 0;
    if (high && next >= 0xDC00 && next <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      c = kReplacement;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::vector<std::wstring> SplitTextLines(std::string_view text) {
  std::vector<std::wstring> lines;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::wstring wide = Utf8ToWide(text);
  const std::wstring_view rest = wide;
  size_t start = 0;
  while (start < rest.size()) {
    const size_t lf = rest.find(L'\n', start);
    const size_t end = lf == std::wstring_view::npos ? rest.size() : lf;
    lines.push_back(TrimBlanks(rest.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}
