#pragma once
// A file's chunk list: the content-defined chunks of the file (content_chunks.h)
// in order, each with its size and SHA-256, and the chunk index that lets a
// launcher fetch only the parts of the list it does not have. The publishing
// tool writes both for every large file as objects named by their own
// SHA-256; the signed manifest names the index beside the file, and the index
// names the list. The launcher keeps the lists of its installed files in
// config\. Platform-free.
//
// Format, binary, every number little-endian, nothing before or after:
//   16 bytes  "KORVAN-CHUNKS 1\n"
//    8 bytes  the file's size
//   12 bytes  the rule it was cut with: min, average and max chunk bytes
//    4 bytes  the number of chunks, at least 1
//   then per chunk, in file order:
//    4 bytes  its size
//   32 bytes  its SHA-256
// A chunk's offset is the sum of the sizes before it, so ranges can neither
// overlap nor leave gaps; a list whose sizes do not add up to the file's size
// is refused. Binary because a list is fetched whole by every update of its
// file: 36 bytes a chunk, where a line of hex would take 80 or more.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "update/content_chunks.h"
#include "update/content_hash.h"

inline constexpr std::string_view kChunkListHeader = "KORVAN-CHUNKS 1\n";
inline constexpr size_t kChunkListFixedBytes = 40;
inline constexpr size_t kChunkListEntryBytes = 36;

using ChunkDigest = std::array<unsigned char, kSha256Bytes>;

struct ChunkEntry {
  uint32_t size = 0;
  ChunkDigest digest{};

  bool operator==(const ChunkEntry&) const = default;
};

struct ChunkList {
  uint64_t file_size = 0;
  ChunkRule rule;
  std::vector<ChunkEntry> chunks;

  bool operator==(const ChunkList&) const = default;
};

// The most chunks a list made by ChunkRuleForSize can hold (every chunk but
// the last at the minimum), and so the largest list the launcher fetches.
inline constexpr uint64_t kMaxChunksPerList =
    kMaxAverageChunksPerFile * kChunkRule.average_bytes / kChunkRule.min_bytes + 1;
inline constexpr uint64_t kChunkListCapBytes = kChunkListFixedBytes + kChunkListEntryBytes * kMaxChunksPerList;

// True when the bytes are exactly one chunk list: the header, an allowed rule
// (IsAllowedChunkRule), a file of at least one byte, as many entries as the
// count says and no byte more, every chunk of 1 to max bytes and all but the
// last of at least min bytes, sizes adding up to the file's size, and at most
// kChunkListCapBytes in all. On failure *out is unspecified.
bool ParseChunkList(std::string_view bytes, ChunkList* out);

// The bytes ParseChunkList reads back as `list`.
std::string ChunkListBytes(const ChunkList& list);

// Sections: runs of consecutive entries of a list, cut after an entry whose
// digest begins with a byte below 4 (one entry in 64) and after 512 entries at
// the latest. A cut depends on the entry's own digest, so chunks that did not
// change between two releases make the same sections with the same bytes,
// which a launcher that has the older list need not fetch.
inline constexpr size_t kMaxSectionChunks = 512;

struct ChunkSection {
  uint32_t chunks = 0;  // entries in it
  ChunkDigest digest{};  // SHA-256 of its entries' bytes in the list

  bool operator==(const ChunkSection&) const = default;
};

std::vector<ChunkSection> ChunkListSections(const ChunkList& list);

// Where a section's entries lie in the list's bytes, from the first entry.
inline constexpr uint64_t ChunkEntriesOffset(uint64_t first_entry) {
  return kChunkListFixedBytes + kChunkListEntryBytes * first_entry;
}

// The chunk index, what the manifest names. Format, binary, little-endian:
//   20 bytes  "KORVAN-CHUNK-INDEX 1"
//   32 bytes  the SHA-256 of the chunk list, which is objects/<that digest>
//   40 bytes  the chunk list's first 40 bytes (its header, file size, rule, count)
//    4 bytes  the number of sections, at least 1
//   then per section, in order: 4 bytes its number of entries, 32 bytes its SHA-256
// Entries add up to the list's count; the list's first 40 bytes must parse as a
// list's (with no entries yet) and name an allowed rule.
inline constexpr std::string_view kChunkIndexHeader = "KORVAN-CHUNK-INDEX 1";
inline constexpr size_t kChunkIndexFixedBytes = 96;
inline constexpr size_t kChunkIndexEntryBytes = 36;
inline constexpr uint64_t kChunkIndexCapBytes = kChunkIndexFixedBytes + kChunkIndexEntryBytes * kMaxChunksPerList;

struct ChunkIndex {
  ChunkDigest list_digest{};
  uint64_t file_size = 0;
  ChunkRule rule;
  uint32_t chunk_count = 0;
  std::vector<ChunkSection> sections;

  bool operator==(const ChunkIndex&) const = default;
};

// The index of a list: its digest, its header and its sections.
ChunkIndex ChunkIndexOf(const ChunkList& list);
bool ParseChunkIndex(std::string_view bytes, ChunkIndex* out);
std::string ChunkIndexBytes(const ChunkIndex& index);
// The 40 bytes a list with this index begins with.
std::string ChunkListHead(const ChunkIndex& index);

// Cuts a file into its chunk list as its bytes go by, in any block sizes.
struct ChunkListBuilder {
  ChunkCutter cutter;
  Sha256Stream chunk_digest;
  uint64_t chunk_bytes = 0;  // of the chunk being cut
  ChunkList list;
};

void StartChunkList(ChunkListBuilder* builder, const ChunkRule& rule);
void AddToChunkList(ChunkListBuilder* builder, const unsigned char* data, size_t count);
// Ends the last chunk; builder->list is then the file's list (no chunks for
// an empty file, which gets no list).
void FinishChunkList(ChunkListBuilder* builder);

// The chunk list of bytes held in memory, cut by the rule for their size.
ChunkList ChunkListOf(std::string_view bytes);
