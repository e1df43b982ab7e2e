#pragma once
// What makes a manifest path safe below the game folder, written down a
// second time in the plainest terms, so the fuzz targets can hold the
// launcher's rules to it.
#include <string>
#include <string_view>
#include <vector>

inline std::string Folded(std::string_view path) {
  std::string folded(path);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 as the whole name, or before the
// first dot, with any spaces before that dot.
inline bool NamesADevice(std::string_view segment) {
  std::string stem = Folded(segment.substr(0, segment.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (const char* device : {"con", "prn", "aux", "nul"}) {
    if (stem == device) return true;
  }
  for (char digit = '1'; digit <= '9'; ++digit) {
    if (stem == std::string("com") + digit || stem == std::string("lpt") + digit) return true;
  }
  return false;
}

inline bool IsPathSafeByItsOwnRules(std::string_view path) {
  if (path.empty() || path.size() > 240) return false;
  for (char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) return false;                        // control or non-ASCII
    if (std::string_view("\\:\"*<>?|").find(c) != std::string_view::npos) return false;
  }
  // Every segment between slashes: present, no way up, nothing Windows trims.
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (segment.back() == '.' || segment.back() == ' ') return false;
    if (NamesADevice(segment)) return false;
    const std::string folded = Folded(segment);  // the launcher's partial files
    if (folded.size() >= 8 && folded.compare(folded.size() - 8, 8, ".korpart") == 0) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// Two paths that name one file on Windows, or a file that another path
// needs as its folder: every pair compared.
inline bool PathsCollideByBruteForce(const std::vector<std::string>& paths) {
  for (size_t i = 0; i < paths.size(); ++i) {
    for (size_t j = 0; j < paths.size(); ++j) {
      if (i == j) continue;
      const std::string a = Folded(paths[i]);
      const std::string b = Folded(paths[j]);
      if (a == b) return true;
      if (b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/') return true;
    }
  }
  return false;
}
