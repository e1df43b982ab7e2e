#pragma once
// Content-defined chunk boundaries: where a file is cut so that an insertion
// or a change moves only the cuts near it, and the chunks elsewhere keep
// their bytes (and so their digests) from one release to the next. The
// publishing tool cuts every large file with this rule and the launcher cuts
// its installed file with the same rule to find the chunks it already has;
// one file pair, built into both. Platform-free.
//
// The rule is a rolling "gear" hash: for every byte, h = (h << 1) + G[byte],
// so the top bits of h depend on the last 64 bytes alone. A chunk ends after
// a byte where h falls below a threshold, but never before `min_bytes` and
// always at `max_bytes`. Between min_bytes and average_bytes the threshold
// is four times stricter than 2^64 / average_bytes, past it four times
// looser, which gathers the sizes near the average: fewer tiny chunks (each
// costs a chunk-list line) and fewer huge ones (each costs its bytes when
// one of them changes). Hashing starts 64 bytes before min_bytes, so whether
// a byte ends a chunk depends only on the 64 bytes before it and on how far
// the chunk has come.
#include <cstddef>
#include <cstdint>

struct ChunkRule {
  uint32_t min_bytes = 0;
  uint32_t average_bytes = 0;  // a power of two
  uint32_t max_bytes = 0;

  bool operator==(const ChunkRule&) const = default;
};

// Chosen by measurement (tests/host_bench/chunk_rule_bench.cpp, figures in
// docs/publishing.md): on a 1 GiB file, bytes fetched for one change of 1 %,
// a hundred changes of 0.01 % and 1 MiB put in front, against the size of the
// chunk list every update fetches whole.
inline constexpr ChunkRule kChunkRule{2048, 8192, 32768};

// Files smaller than this get no chunk list: fetching one whole costs little
// more than its list and one more request would.
inline constexpr uint64_t kChunkedFileMinBytes = uint64_t{1} << 20;

// A file of more than this many average chunks is cut with a rule twice as
// coarse, and so on, so that a chunk list (and what the launcher holds of it
// in memory) stays bounded whatever the file's size. The rule changes at
// 1.5 GiB, 3 GiB, 6 GiB...: away from the round sizes archives are often
// cut at, since a file that crosses such a size is cut anew, which costs
// the launcher one read of its installed copy.
inline constexpr uint64_t kMaxAverageChunksPerFile = uint64_t{3} << 16;

// Rules a chunk list may name: every size a power of two times the base
// rule's, from the base up to 2^10 times it. A list naming anything else is
// refused, so a list cannot make the launcher cut its files into absurdly
// small or large pieces.
bool IsAllowedChunkRule(const ChunkRule& rule);

// The rule for a file of this size: kChunkRule, doubled until the file has
// at most kMaxAverageChunksPerFile average chunks.
ChunkRule ChunkRuleForSize(uint64_t file_size);

// The state of one pass over a file. Begin a pass with a cutter made from the
// rule; after each cut it starts the next chunk by itself.
struct ChunkCutter {
  ChunkRule rule;
  uint64_t hash = 0;
  uint64_t length = 0;  // bytes of the current chunk seen so far
};

ChunkCutter StartChunking(const ChunkRule& rule);

// Looks for the end of the current chunk in the next `count` bytes of the
// file. True when the chunk ends after the first *used bytes (the cutter has
// then started the next chunk, at the byte after); false when all `count`
// bytes belong to the current chunk (*used == count). The file's last chunk
// is whatever is left when the bytes run out.
bool FindChunkEnd(ChunkCutter* cutter, const unsigned char* data, size_t count, size_t* used);
