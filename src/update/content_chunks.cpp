#include "update/content_chunks.h"

#include <array>

namespace {

// The gear table: 256 values from splitmix64 with a fixed seed. It is part of
// the format: every publisher and launcher must cut at the same bytes, so it
// never changes.
constexpr std::array<uint64_t, 256> MakeGearTable() {
  std::array<uint64_t, 256> table{};
  uint64_t state = 0x4b6f7276616e4348ull;  // "KorvanCH"
  for (uint64_t& value : table) {
    state += 0x9e3779b97f4a7c15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    value = z ^ (z >> 31);
  }
  return table;
}

constexpr std::array<uint64_t, 256> kGear = MakeGearTable();

// The top bits of the hash depend on the last 64 bytes: hashing starts this
// far before a chunk's first possible end.
constexpr uint64_t kWindowBytes = 64;

constexpr int Log2(uint64_t power_of_two) {
  int bits = 0;
  while (power_of_two > 1) {
    power_of_two >>= 1;
    ++bits;
  }
  return bits;
}

// A chunk may end where the hash is below the threshold: 2^64 / average,
// four times stricter before the average and four times looser after it.
uint64_t StrictThreshold(const ChunkRule& rule) { return uint64_t{1} << (64 - Log2(rule.average_bytes) - 2); }
uint64_t LooseThreshold(const ChunkRule& rule) { return uint64_t{1} << (64 - Log2(rule.average_bytes) + 2); }

constexpr bool IsPowerOfTwo(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

constexpr int kMaxRuleDoublings = 10;

}  // namespace

bool IsAllowedChunkRule(const ChunkRule& rule) {
  for (int doublings = 0; doublings <= kMaxRuleDoublings; ++doublings) {
    const ChunkRule allowed{kChunkRule.min_bytes << doublings, kChunkRule.average_bytes << doublings,
                            kChunkRule.max_bytes << doublings};
    if (rule == allowed) return true;
  }
  return false;
}

ChunkRule ChunkRuleForSize(uint64_t file_size) {
  ChunkRule rule = kChunkRule;
  for (int doublings = 0; doublings < kMaxRuleDoublings &&
                          file_size > kMaxAverageChunksPerFile * rule.average_bytes;
       ++doublings) {
    rule = ChunkRule{rule.min_bytes * 2, rule.average_bytes * 2, rule.max_bytes * 2};
  }
  return rule;
}

static_assert(IsPowerOfTwo(kChunkRule.average_bytes) && kChunkRule.min_bytes >= kWindowBytes &&
                  kChunkRule.min_bytes < kChunkRule.average_bytes &&
                  kChunkRule.average_bytes < kChunkRule.max_bytes,
              "the base rule must be a power-of-two average between a minimum of at least the "
              "hash window and a larger maximum");
static_assert((uint64_t{kChunkRule.max_bytes} << kMaxRuleDoublings) <= (uint64_t{1} << 31),
              "a chunk's size must fit in 31 bits at every allowed rule");

ChunkCutter StartChunking(const ChunkRule& rule) { return ChunkCutter{rule, 0, 0}; }

bool FindChunkEnd(ChunkCutter* cutter, const unsigned char* data, size_t count, size_t* used) {
  const ChunkRule& rule = cutter->rule;
  const uint64_t hash_from = rule.min_bytes - kWindowBytes;
  uint64_t length = cutter->length;
  uint64_t hash = cutter->hash;
  size_t i = 0;
  // Before hashing starts, bytes are only counted.
  if (length < hash_from) {
    const uint64_t skip = hash_from - length < count ? hash_from - length : count;
    i = static_cast<size_t>(skip);
    length += skip;
  }
  // Up to one byte short of the minimum: hashed, never a cut.
  const auto hash_until = [&](uint64_t until) {
    while (i < count && length < until) {
      hash = (hash << 1) + kGear[data[i]];
      ++i;
      ++length;
    }
  };
  // Hashed and tested up to `until` bytes; true at a cut.
  const auto test_until = [&](uint64_t until, uint64_t threshold) {
    while (i < count && length < until) {
      hash = (hash << 1) + kGear[data[i]];
      ++i;
      ++length;
      if (hash < threshold) return true;
    }
    return false;
  };
  hash_until(rule.min_bytes - 1);
  bool cut = test_until(rule.average_bytes - 1, StrictThreshold(rule)) ||
        test_until(rule.max_bytes - 1, LooseThreshold(rule));
  if (!cut && i < count && length == rule.max_bytes - 1) {
    // The byte that reaches the maximum ends the chunk whatever the hash.
    ++i;
    ++length;
    cut = true;
  }
  *used = i;
  if (cut) {
    cutter->length = 0;
    cutter->hash = 0;
  } else {
    cutter->length = length;
    cutter->hash = hash;
  }
  return cut;
}
