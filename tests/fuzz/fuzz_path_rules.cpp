// The manifest path rules on their own. A path the rules accept is safe by
// the plain rules of path_checks.h (no way out of the game folder, no drive,
// stream or device syntax, nothing Windows would alter), and the collision
// check agrees with comparing every pair.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "path_checks.h"
#include "update/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = FuzzBytes(data, size);
  if (IsSafeManifestPath(bytes)) FUZZ_CHECK(IsPathSafeByItsOwnRules(bytes));
  if (IsPathSafeByItsOwnRules(bytes)) FUZZ_CHECK(IsSafeManifestPath(bytes));

  // The input's lines as the paths of one manifest.
  std::vector<ManifestEntry> entries;
  std::vector<std::string> paths;
  size_t start = 0;
  while (start <= bytes.size() && entries.size() < 64) {
    const size_t lf = bytes.find('\n', start);
    const std::string_view line = bytes.substr(start, lf == std::string_view::npos ? lf : lf - start);
    if (IsSafeManifestPath(line)) {
      ManifestEntry entry;
      entry.path.assign(line);
      entries.push_back(entry);
      paths.emplace_back(line);
    }
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  std::string first, second;
  const bool collide = FindCollidingPaths(entries, &first, &second);
  FUZZ_CHECK(collide == PathsCollideByBruteForce(paths));
  if (collide) FUZZ_CHECK(PathsCollideByBruteForce({first, second}));
  return 0;
}
