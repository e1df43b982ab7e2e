#pragma once
// What makes a manifest path safe below the game folder, written down a
// second time in the plainest terms, so the fuzz targets can hold the
// launcher's rules to it.
#include <string>
#include <string_view>
#include <vector>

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
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

inline std::string Folded(std::string_view path) {
  std::string folded(path);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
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
