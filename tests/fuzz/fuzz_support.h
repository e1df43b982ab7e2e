#pragma once
// What the fuzz targets share: the libFuzzer entry point's signature, a
// check that reports a broken invariant as a crash (so libFuzzer keeps the
// input), and UTF-16 back to UTF-8 for round trips of wide text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__, \
                   __LINE__);                                                     \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

inline std::string_view FuzzBytes(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// UTF-16 code units (as the launcher's wide strings hold them, whatever the
// width of wchar_t) to UTF-8. A lone surrogate comes out as U+FFFD.
inline std::string WideToUtf8(std::wstring_view wide) {
  std::string out;
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(wide[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && static_cast<uint32_t>(wide[i + 1]) >= 0xDC00 &&
        static_cast<uint32_t>(wide[i + 1]) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(wide[++i]) - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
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

// The characters no web address the launcher keeps may hold, checked here
// independently of the rule under test.
inline bool HoldsAddressBreak(std::wstring_view text) {
  for (wchar_t c : text) {
    const uint32_t u = static_cast<uint32_t>(c);
    if (u <= 0x20 || (u >= 0x7F && u <= 0x9F) || u == '"' || u == 0xA0 || u == 0x2028 || u == 0x2029 ||
        u == 0x3000)
      return true;
  }
  return false;
}

inline bool HasWebScheme(std::wstring_view text) {
  return text.substr(0, 8) == L"https://" || text.substr(0, 7) == L"http://";
}
