#pragma once
// The hash cache: what the launcher last knew about each file it hashed or
// installed, so an unchanged file is not read again. This part is the map,
// the text format of launcher_cache.txt and the trust rule; it is
// platform-free. Loading and saving the file live in hash_cache_file.h.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct HashCacheEntry {
  uint64_t size = 0;   // bytes, when recorded
  uint64_t mtime = 0;  // last-write time when recorded: 100 ns ticks since 1601 UTC
  std::string hash;    // 64 lowercase hex digits (not checked when read back)

  bool operator==(const HashCacheEntry&) const = default;
};

// Keyed by the path exactly as in the manifest; std::string orders bytewise,
// which is the order the file is written in.
using HashCache = std::map<std::string, HashCacheEntry>;

// Reads the file's content (as read in text mode or raw: CR LF counts as LF).
// Each record is "hash SP size SP mtime SP path"; reading stops at the first
// record whose hash, size or mtime cannot be read and keeps what came before.
// A record with nothing or no space after its mtime gives no entry. A later
// record for the same path replaces an earlier one.
HashCache ParseHashCacheText(std::string_view text);

// The whole file for the map: one CR LF-terminated line per entry, in map order.
std::string FormatHashCacheText(const HashCache& cache);

// The trust rule: the recorded hash stands for the file only when an entry
// exists under the manifest path with exactly the file's current size and
// last-write time. Returns it then, and nullptr otherwise.
const std::string* TrustedCachedHash(const HashCache& cache, const std::string& path,
                                     uint64_t size, uint64_t mtime);
