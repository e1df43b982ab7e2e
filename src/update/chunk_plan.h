#pragma once
// What a chunked download needs to fetch, decided from the lists alone: which
// sections of a new chunk list a launcher lacks, which chunks of the new file
// its installed file already holds, and the byte ranges of the rest, adjacent
// missing chunks (or sections) taken in one request. Platform-free.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "update/chunk_list.h"

// The chunks of a list, found by digest and size.
struct ChunkLookup {
  struct Held {
    ChunkDigest digest;
    uint32_t size = 0;
    uint64_t offset = 0;  // where the chunk starts in the file the list is of
  };
  std::vector<Held> sorted;  // by digest, then size
};

ChunkLookup LookUpChunks(const ChunkList& list);

// Where the file of the lookup holds a chunk with this digest and size; null
// when it does not.
const ChunkLookup::Held* FindChunk(const ChunkLookup& lookup, const ChunkEntry& chunk);

// A run of consecutive items (chunks or sections) to fetch, and the bytes
// they take in the object they are fetched from.
struct FetchRun {
  size_t first_item = 0;
  size_t items = 0;
  uint64_t offset = 0;
  uint64_t bytes = 0;
};

// The sections of the index that `held` (the sections of a list the launcher
// has) does not have, as runs of the list's bytes: adjacent missing sections
// make one run.
std::vector<FetchRun> MissingSections(const ChunkIndex& index, const std::vector<ChunkSection>& held);

// What fetching a file from its list costs, from chunk `from` on (the chunks
// before are in the partial file already): the chunks the local file holds
// are copied, the rest fetched in runs of adjacent chunks.
struct ChunkPlan {
  uint64_t fetch_bytes = 0;
  size_t fetch_runs = 0;
  size_t copied_chunks = 0;
  uint64_t copied_bytes = 0;
};

// local may be null: no local file, everything is fetched.
ChunkPlan PlanChunks(const ChunkList& wanted, const ChunkLookup* local, size_t from);
