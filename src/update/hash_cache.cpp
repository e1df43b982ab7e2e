#include "update/hash_cache.h"

#include <cstdio>
#include <limits>

namespace {

// The white space a formatted read skips before a token (C locale isspace).
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Reader {
  std::string_view text;
  size_t at = 0;

  void SkipSpace() {
    while (at < text.size() && IsSpace(text[at])) ++at;
  }

  bool ReadWord(std::string* word) {
    SkipSpace();
    const size_t start = at;
    while (at < text.size() && !IsSpace(text[at])) ++at;
    if (at == start) return false;
    word->assign(text.substr(start, at - start));
    return true;
  }

  // An unsigned decimal number: at least one digit and a value that fits in
  // 64 bits. A sign, a letter or an overflow is "not a number". Reading ends
  // at the first non-digit, which stays in place for what follows.
  bool ReadNumber(uint64_t* value) {
    SkipSpace();
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    uint64_t v = 0;
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
      if (v > (kMax - digit) / 10) return false;
      v = v * 10 + digit;
      ++at;
    }
    if (at == start) return false;
    *value = v;
    return true;
  }

  // The rest of the current line, without its line end; moves past the LF.
  std::string_view RestOfLine() {
    const size_t lf = text.find('\n', at);
    const size_t end = lf == std::string_view::npos ? text.size() : lf;
    const std::string_view rest = text.substr(at, end - at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
    return rest;
  }
};

// Text mode turns CR LF into LF when reading; doing it here keeps the parser
// independent of how the bytes were read.
std::string WithoutCrBeforeLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

HashCache ParseHashCacheText(std::string_view raw) {
  const std::string text = WithoutCrBeforeLf(raw);
  HashCache cache;
  Reader reader{text};
  for (;;) {
    HashCacheEntry entry;
    if (!reader.ReadWord(&entry.hash)) break;
    if (!reader.ReadNumber(&entry.size)) break;
    if (!reader.ReadNumber(&entry.mtime)) break;
    const std::string_view rest = reader.RestOfLine();
    if (rest.empty() || rest.front() != ' ') continue;  // no path on this line
    // One space separates the mtime from the path; any further ones belong to it.
    cache[std::string(rest.substr(1))] = std::move(entry);
  }
  return cache;
}

std::string FormatHashCacheText(const HashCache& cache) {
  std::string text;
  for (const auto& [path, entry] : cache) {
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, " %llu %llu ",
                  static_cast<unsigned long long>(entry.size),
                  static_cast<unsigned long long>(entry.mtime));
    text += entry.hash;
    text += numbers;
    text += path;
    text += "\r\n";
  }
  return text;
}

const std::string* TrustedCachedHash(const HashCache& cache, const std::string& path,
                                     uint64_t size, uint64_t mtime) {
  const auto found = cache.find(path);
  if (found == cache.end()) return nullptr;
  if (found->second.size != size || found->second.mtime != mtime) return nullptr;
  return &found->second.hash;
}
