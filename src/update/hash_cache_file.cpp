#include "update/hash_cache_file.h"

#include <windows.h>

#include "core/file_content.h"
#include "core/paths.h"

namespace {

constexpr wchar_t kCacheFileName[] = L"launcher_cache.txt";
// Generous: a cache line is about a hundred bytes, and a cache that cannot
// be read only costs a full check.
constexpr size_t kMaxCacheBytes = 256u * 1024 * 1024;

}  // namespace

std::wstring HashCacheFilePath() { return PathJoin(ConfigDir(), kCacheFileName); }

HashCache LoadHashCache() {
  std::string text;
  if (ReadFileContent(HashCacheFilePath(), kMaxCacheBytes, &text) != FileReadResult::kRead) return {};
  return ParseHashCacheText(text);
}

bool SaveHashCache(const HashCache& cache) {
  CreateFolderTree(ConfigDir());
  return ReplaceFileContent(HashCacheFilePath(), FormatHashCacheText(cache));
}
