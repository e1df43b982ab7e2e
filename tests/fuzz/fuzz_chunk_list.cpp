// The chunk list and its index, both read from the server (after their
// digest matched the signed manifest) and from the launcher's own config\.
// Whatever parses has one spelling, so it must be written back byte for
// byte; a list's chunks must tile its file exactly within the rule's bounds,
// and an index's sections must add up to its list.
#include <string>

#include "fuzz_support.h"
#include "update/chunk_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = FuzzBytes(data, size);
  ChunkList list;
  if (ParseChunkList(bytes, &list)) {
    FUZZ_CHECK(ChunkListBytes(list) == bytes);
    FUZZ_CHECK(IsAllowedChunkRule(list.rule));
    uint64_t total = 0;
    for (size_t i = 0; i < list.chunks.size(); ++i) {
      FUZZ_CHECK(list.chunks[i].size >= 1 && list.chunks[i].size <= list.rule.max_bytes);
      FUZZ_CHECK(i + 1 == list.chunks.size() || list.chunks[i].size >= list.rule.min_bytes);
      total += list.chunks[i].size;
    }
    FUZZ_CHECK(total == list.file_size && !list.chunks.empty());
    uint64_t sectioned = 0;
    for (const ChunkSection& section : ChunkListSections(list)) sectioned += section.chunks;
    FUZZ_CHECK(sectioned == list.chunks.size());
  }
  ChunkIndex index;
  if (ParseChunkIndex(bytes, &index)) {
    FUZZ_CHECK(ChunkIndexBytes(index) == bytes);
    uint64_t entries = 0;
    for (const ChunkSection& section : index.sections) {
      FUZZ_CHECK(section.chunks >= 1 && section.chunks <= kMaxSectionChunks);
      entries += section.chunks;
    }
    FUZZ_CHECK(entries == index.chunk_count);
    FUZZ_CHECK(ChunkListHead(index).size() == kChunkListFixedBytes);
  }
  return 0;
}
