/*
 * Tells held data from data to fetch by comparing digests and sizes alone. LookUpChunks turns a
 * list into a sorted table, FindChunk searches that table, and PlanChunks asks FindChunk about
 * each wanted chunk and adds up the cost. MissingSections works one level up, on an index's
 * sections, with a hash set instead.
 */
#include "update/chunk_plan.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The sort and the binary search must share this order, or FindChunk would miss chunks that are
// there.
bool Before(const ChunkLookup::Held& a, const ChunkDigest& digest, uint32_t size) {
  return a.digest < digest || (a.digest == digest && a.size < size);
}

struct SectionHash {
  size_t operator()(const ChunkDigest& digest) const {
    size_t value = 0;
    for (size_t i = 0; i < sizeof value; ++i) value = (value << 8) | digest[i];
    return value;
  }
};

}  // namespace

ChunkLookup LookUpChunks(const ChunkList& list) {
  ChunkLookup lookup;
  lookup.sorted.reserve(list.chunks.size());
  // Offsets are running sums in file order, so they are taken before the sort: sizes 10, 20, 5
  // start at 0, 10, 30.
  uint64_t offset = 0;
  for (const ChunkEntry& chunk : list.chunks) {
    lookup.sorted.push_back({chunk.digest, chunk.size, offset});
    offset += chunk.size;
  }
  std::sort(lookup.sorted.begin(), lookup.sorted.end(),
            [](const ChunkLookup::Held& a, const ChunkLookup::Held& b) { return Before(a, b.digest, b.size); });
  return lookup;
}

const ChunkLookup::Held* FindChunk(const ChunkLookup& lookup, const ChunkEntry& chunk) {
  const auto found = std::lower_bound(
      lookup.sorted.begin(), lookup.sorted.end(), chunk,
      [](const ChunkLookup::Held& held, const ChunkEntry& wanted) { return Before(held, wanted.digest, wanted.size); });
  if (found == lookup.sorted.end() || found->digest != chunk.digest || found->size != chunk.size) return nullptr;
  return &*found;
}

std::vector<FetchRun> MissingSections(const ChunkIndex& index, const std::vector<ChunkSection>& held) {
  std::unordered_set<ChunkDigest, SectionHash> have;
  for (const ChunkSection& section : held) have.insert(section.digest);
  std::vector<FetchRun> runs;
  uint64_t entry = 0;
  bool in_run = false;
  for (size_t i = 0; i < index.sections.size(); ++i) {
    const ChunkSection& section = index.sections[i];
    const bool missing = have.count(section.digest) == 0;
    // With sections of 3, 2 and 4 chunks and only the first held, one run starts at section 1, at
    // entry 3's offset, and grows to 2 items and 6 entries' bytes.
    if (missing && !in_run) runs.push_back(FetchRun{i, 0, ChunkEntriesOffset(entry), 0});
    if (missing) {
      runs.back().items += 1;
      runs.back().bytes += kChunkListEntryBytes * section.chunks;
    }
    in_run = missing;
    entry += section.chunks;
  }
  return runs;
}

ChunkPlan PlanChunks(const ChunkList& wanted, const ChunkLookup* local, size_t from) {
  ChunkPlan plan;
  bool in_run = false;
  for (size_t i = from; i < wanted.chunks.size(); ++i) {
    const ChunkEntry& chunk = wanted.chunks[i];
    const bool held = local != nullptr && FindChunk(*local, chunk) != nullptr;
    if (held) {
      plan.copied_chunks += 1;
      plan.copied_bytes += chunk.size;
    } else {
      plan.fetch_bytes += chunk.size;
      // Missing, missing, held, missing counts as two runs.
      if (!in_run) plan.fetch_runs += 1;
    }
    in_run = !held;
  }
  return plan;
}
