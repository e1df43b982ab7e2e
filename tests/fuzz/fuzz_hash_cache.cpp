// launcher_cache.txt. Whatever a file holds, the cache read from it, written
// back out and read again is the same cache.
#include "fuzz_support.h"
#include "update/hash_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const HashCache cache = ParseHashCacheText(FuzzBytes(data, size));
  const HashCache again = ParseHashCacheText(FormatHashCacheText(cache));
  FUZZ_CHECK(again.size() == cache.size());
  for (const auto& [path, entry] : cache) {
    const auto found = again.find(path);
    FUZZ_CHECK(found != again.end());
    FUZZ_CHECK(found->second.hash == entry.hash && found->second.size == entry.size &&
               found->second.mtime == entry.mtime);
    const std::string* trusted = TrustedCachedHash(again, path, entry.size, entry.mtime);
    FUZZ_CHECK(trusted && *trusted == entry.hash);
  }
  return 0;
}
