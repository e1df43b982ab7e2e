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
