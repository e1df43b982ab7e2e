#include "update/content_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/chunk_list.h"
#include "update/content_hash.h"

namespace {

// Reproducible bytes that behave like a compressed archive's.
std::string RandomBytes(size_t size, uint64_t seed) {
  std::string bytes(size, '\0');
  uint64_t state = seed;
  for (size_t i = 0; i < size; i += 8) {
    state += 0x9e3779b97f4a7c15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    for (size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<char>(z >> (8 * k));
  }
  return bytes;
}

ChunkList CutInBlocks(const std::string& bytes, size_t block) {
  ChunkListBuilder builder;
  StartChunkList(&builder, ChunkRuleForSize(bytes.size()));
  for (size_t at = 0; at < bytes.size(); at += block) {
    const size_t count = bytes.size() - at < block ? bytes.size() - at : block;
    AddToChunkList(&builder, reinterpret_cast<const unsigned char*>(bytes.data() + at), count);
  }
  FinishChunkList(&builder);
  return builder.list;
}

// The rule is part of the format: a publisher and a launcher that cut the
// same bytes differently would find nothing to share. These digests pin the
// gear table, the thresholds and the window; a change to any of them must be
// a new format, never an edit here.
TEST(ContentChunks, CutsWhereThePublishedRuleCuts) {
  const std::string bytes = RandomBytes(4 << 20, 7);
  const ChunkList list = ChunkListOf(bytes);
  EXPECT_EQ(list.rule, kChunkRule);
  EXPECT_EQ(list.chunks.size(), 455u);
  EXPECT_EQ(Sha256Hex(ChunkListBytes(list)), "de2ae9a7b70d5d430a4e39d15c790d0b9e6180ec60b93b1cb2162435e07176ef");
}

TEST(ContentChunks, EveryChunkKeepsItsBoundsAndTheyCoverTheFile) {
  const std::string bytes = RandomBytes(3 << 20, 11);
  const ChunkList list = ChunkListOf(bytes);
  uint64_t at = 0;
  for (size_t i = 0; i < list.chunks.size(); ++i) {
    const ChunkEntry& chunk = list.chunks[i];
    EXPECT_LE(chunk.size, kChunkRule.max_bytes);
    if (i + 1 < list.chunks.size()) {
      EXPECT_GE(chunk.size, kChunkRule.min_bytes);
    }
    EXPECT_EQ(Sha256Hex(bytes.substr(at, chunk.size)), ToHex(chunk.digest.data(), chunk.digest.size()));
    at += chunk.size;
  }
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(list.file_size, bytes.size());
}

// Files are read in whatever blocks the disk or the network hands over.
TEST(ContentChunks, BlockSizesDoNotMoveTheCuts) {
  const std::string bytes = RandomBytes(1 << 20, 3);
  const ChunkList whole = CutInBlocks(bytes, bytes.size());
  for (const size_t block : {size_t{1}, size_t{63}, size_t{64}, size_t{2047}, size_t{8192}, size_t{262144}})
    EXPECT_EQ(CutInBlocks(bytes, block), whole) << "block " << block;
}

// The point of the exercise: bytes put in, taken out or changed move only the
// cuts near them, so every chunk away from the change keeps its digest.
TEST(ContentChunks, AChangeMovesOnlyTheCutsNearIt) {
  const std::string old_bytes = RandomBytes(2 << 20, 5);
  const std::string inserted = RandomBytes(1000, 6);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"bytes put in front", inserted + old_bytes},
      {"bytes put in the middle", old_bytes.substr(0, 1 << 20) + inserted + old_bytes.substr(1 << 20)},
      {"bytes taken out", old_bytes.substr(0, 1 << 20) + old_bytes.substr((1 << 20) + 1000)},
      {"bytes overwritten", old_bytes.substr(0, 1 << 20) + inserted + old_bytes.substr((1 << 20) + 1000)},
  };
  const ChunkList old_list = ChunkListOf(old_bytes);
  for (const auto& c : cases) {
    const ChunkList new_list = ChunkListOf(c.bytes);
    size_t kept = 0;
    for (const ChunkEntry& chunk : new_list.chunks) {
      for (const ChunkEntry& before : old_list.chunks) {
        if (before.digest == chunk.digest) {
          ++kept;
          break;
        }
      }
    }
    // At most a few chunks on either side of the change are new.
    EXPECT_GE(kept + 4, new_list.chunks.size()) << c.name;
  }
}

// A run of equal bytes hashes to the same value at every byte: it is cut at
// the minimum or the maximum every time, never into one endless chunk.
TEST(ContentChunks, RepeatedBytesAreCutAtABound) {
  for (const char fill : {'\0', 'x'}) {
    const ChunkList list = ChunkListOf(std::string(1 << 20, fill));
    const uint32_t first = list.chunks.front().size;
    EXPECT_TRUE(first == kChunkRule.min_bytes || first == kChunkRule.max_bytes) << first;
    for (size_t i = 0; i + 1 < list.chunks.size(); ++i) EXPECT_EQ(list.chunks[i].size, first);
  }
}

TEST(ContentChunks, RuleGrowsWithTheFileSoTheListStaysBounded) {
  const ChunkRule twice{kChunkRule.min_bytes * 2, kChunkRule.average_bytes * 2, kChunkRule.max_bytes * 2};
  const uint64_t at_limit = kMaxAverageChunksPerFile * kChunkRule.average_bytes;
  const struct {
    uint64_t size;
    ChunkRule rule;
  } cases[] = {
      {kChunkedFileMinBytes, kChunkRule},
      {at_limit, kChunkRule},
      {at_limit + 1, twice},
      {at_limit * 2, twice},
      {uint64_t{1} << 62, ChunkRule{kChunkRule.min_bytes << 10, kChunkRule.average_bytes << 10,
                                    kChunkRule.max_bytes << 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChunkRuleForSize(c.size), c.rule) << c.size;
    EXPECT_TRUE(IsAllowedChunkRule(c.rule));
  }
}

TEST(ContentChunks, OnlyThePublishedRuleAndItsDoublingsAreAllowed) {
  const ChunkRule refused[] = {
      {0, 0, 0},
      {kChunkRule.min_bytes, kChunkRule.average_bytes, kChunkRule.max_bytes * 2},
      {kChunkRule.min_bytes / 2, kChunkRule.average_bytes / 2, kChunkRule.max_bytes / 2},
      {kChunkRule.min_bytes << 11, kChunkRule.average_bytes << 11, kChunkRule.max_bytes << 11},
      {64, 64, 64},
  };
  for (const ChunkRule& rule : refused)
    EXPECT_FALSE(IsAllowedChunkRule(rule)) << rule.min_bytes << "/" << rule.average_bytes << "/" << rule.max_bytes;
}

}  // namespace
