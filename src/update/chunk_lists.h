#pragma once
// The two chunk lists a chunked download works from, got with the fewest
// bytes: the new content's (kept from an earlier run, or fetched through the
// chunk index the manifest names, taking only the sections of the list the
// launcher does not have) and the installed file's (kept, or cut from the
// file once). Whatever is fetched is checked before it is used: the index
// against the signed manifest, each section against the index, the rebuilt
// list against the index's digest of it. Worker thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/chunk_list.h"
#include "update/hash_cache.h"
#include "update/http_client.h"
#include "update/manifest.h"
#include "update/worker_context.h"

struct ChunkLists {
  ChunkList wanted;             // of the manifest's content for the entry
  ChunkList installed;          // of the file in the game folder; no chunks when there is none to copy from
  std::string installed_hash;   // its digest, under which its list is kept
  uint64_t fetched_bytes = 0;   // of the index and the sections
  size_t requests = 0;
};

enum class ChunkListsOutcome {
  kGot,        // both lists, checked (the installed one may be empty)
  kUnusable,   // no usable chunk list for the entry: *why says why; the file is fetched whole
  kCancelled,
};

// object_url is the server's address for an object name ("objects/<digest>"
// appended). The installed file is `target` at `stamp` (missing when
// !installed_exists); the hash cache vouches for its digest or gets the one
// a cut of the file finds. Both lists are kept (chunk_store.h) on the way.
ChunkListsOutcome GetChunkLists(HttpSession* session, const WorkerContext& context, const std::wstring& base_url,
                                const ManifestEntry& entry, const std::wstring& target, bool installed_exists,
                                uint64_t installed_size, uint64_t installed_mtime, HashCache* cache,
                                ChunkLists* lists, std::string* why);
