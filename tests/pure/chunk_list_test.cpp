/*
 * Checks the binary chunk list, which cuts a file into sized and hashed ranges, and the chunk
 * index, which groups the list's entries into sections with digests of their own. The small
 * helpers lay out list bytes by hand, so a test can state a size or count that disagrees with the
 * entries that follow. ListOf makes larger consistent lists for the section and index tests. Valid
 * bytes must survive a round trip, and bytes that contradict themselves must be refused.
 */
#include "update/chunk_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Lowest byte first: Little(0x0102, 4) gives 02 01 00 00. The width must not exceed 8, since a
// 64-bit value cannot be shifted by 64 bits or more.
std::string Little(uint64_t value, size_t width) {
  std::string out;
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return out;
}

// The count is a parameter and not taken from real entries, which lets the cases below lie about
// it. After the 16-byte header line come the file size at 16, the rule at 24, 28 and 32, and the
// count at 36, 40 bytes in all.
std::string Head(uint64_t file_size, const ChunkRule& rule, uint64_t count) {
  return std::string(kChunkListHeader) + Little(file_size, 8) + Little(rule.min_bytes, 4) +
         Little(rule.average_bytes, 4) + Little(rule.max_bytes, 4) + Little(count, 4);
}

// An entry takes 36 bytes: 4 of size and 32 of digest. A list with one entry is therefore 76 bytes
// long, and cutting it to 75 loses just the last digest byte.
std::string Entry(uint32_t size, char digest_byte) { return Little(size, 4) + std::string(32, digest_byte); }

const uint32_t kMin = kChunkRule.min_bytes;
const uint32_t kMax = kChunkRule.max_bytes;

TEST(ChunkList, ReadsWhatItWrites) {
  // The last chunk may be smaller than the minimum, as these 5 bytes are; an earlier one may not.
  const std::string bytes = Head(kMin + 5, kChunkRule, 2) + Entry(kMin, 'a') + Entry(5, 'b');
  ChunkList list;
  ASSERT_TRUE(ParseChunkList(bytes, &list));
  EXPECT_EQ(list.file_size, kMin + 5u);
  EXPECT_EQ(list.rule, kChunkRule);
  ASSERT_EQ(list.chunks.size(), 2u);
  EXPECT_EQ(list.chunks[0].size, kMin);
  // The last digest byte of the last entry comes out right only if the reader steps through the
  // entries at their exact width.
  EXPECT_EQ(list.chunks[1].digest[31], 'b');
  EXPECT_EQ(ChunkListBytes(list), bytes);
}

// A list is signed through the manifest, so only a faulty publisher can make
// one that lies; the launcher still refuses every such list and fetches the
// file whole rather than trust ranges that do not tile the file.
TEST(ChunkList, RefusesAListThatLies) {
  // Doubling all three bounds gives another allowed rule, while doubling the maximum alone does
  // not.
  const ChunkRule doubled{kMin * 2, kChunkRule.average_bytes * 2, kMax * 2};
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", std::string(kChunkListHeader)},
      {"another version", "KORVAN-CHUNKS 2\n" + Head(kMin, kChunkRule, 1).substr(16) + Entry(kMin, 'a')},
      {"no chunks", Head(kMin, kChunkRule, 0)},
      {"empty file", Head(0, kChunkRule, 1) + Entry(1, 'a')},
      {"count above the entries", Head(kMin, kChunkRule, 2) + Entry(kMin, 'a')},
      {"count below the entries", Head(kMin * 2, kChunkRule, 1) + Entry(kMin, 'a') + Entry(kMin, 'b')},
      {"a byte too many", Head(kMin, kChunkRule, 1) + Entry(kMin, 'a') + "x"},
      {"a byte short", (Head(kMin, kChunkRule, 1) + Entry(kMin, 'a')).substr(0, 75)},
      {"a chunk of no bytes", Head(kMin, kChunkRule, 2) + Entry(kMin, 'a') + Entry(0, 'b')},
      {"a chunk over the maximum", Head(kMax + 1, kChunkRule, 1) + Entry(kMax + 1, 'a')},
      {"a chunk under the minimum before the last", Head(kMin, kChunkRule, 2) + Entry(kMin - 1, 'a') + Entry(1, 'b')},
      {"sizes short of the file: a range missing", Head(kMin * 2, kChunkRule, 1) + Entry(kMin, 'a')},
      {"sizes past the file: ranges overlapping", Head(kMin, kChunkRule, 2) + Entry(kMin, 'a') + Entry(kMin, 'b')},
      {"a rule of its own", Head(kMin, ChunkRule{kMin, kChunkRule.average_bytes, kMax * 2}, 1) + Entry(kMin, 'a')},
      {"a chunk too big for the doubled rule's file", Head(kMax * 2 + 1, doubled, 1) + Entry(kMax * 2 + 1, 'a')},
  };
  for (const auto& c : cases) {
    ChunkList list;
    EXPECT_FALSE(ParseChunkList(c.bytes, &list)) << c.name;
  }
  ChunkList list;
  // Shows that the limit comes from the list's own rule: a chunk of twice kMax passes here, and
  // one byte more is refused above.
  EXPECT_TRUE(ParseChunkList(Head(kMax * 2, doubled, 1) + Entry(kMax * 2, 'a'), &list)) << "the doubled rule";
}

// Builds a repeatable list whose file size is the sum of its chunk sizes. The same seed gives the
// same digests, and the tests use different seeds to get unrelated ones.
ChunkList ListOf(size_t chunks, uint64_t seed) {
  ChunkList list;
  list.rule = kChunkRule;
  uint64_t state = seed;
  for (size_t i = 0; i < chunks; ++i) {
    ChunkEntry entry;
    entry.size = kMin + static_cast<uint32_t>(i % 1000);
    for (unsigned char& byte : entry.digest) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // The top byte is taken because the low bits of such a generator repeat after very short
      // periods.
      byte = static_cast<unsigned char>(state >> 56);
    }
    list.chunks.push_back(entry);
    list.file_size += entry.size;
  }
  return list;
}

TEST(ChunkList, SectionsOfUnchangedEntriesKeepTheirDigests) {
  const ChunkList old_list = ListOf(3000, 1);
  ChunkList new_list = old_list;
  // A change in the middle: three chunks replaced by four others.
  const ChunkList fresh = ListOf(4, 99);
  // Taking out three entries and putting in four moves every later entry up by one place. Sections
  // cut at fixed positions would all change from here on, so the limit of two below holds only if
  // the cuts follow the entries themselves.
  new_list.chunks.erase(new_list.chunks.begin() + 1500, new_list.chunks.begin() + 1503);
  new_list.chunks.insert(new_list.chunks.begin() + 1500, fresh.chunks.begin(), fresh.chunks.end());
  const std::vector<ChunkSection> before = ChunkListSections(old_list);
  const std::vector<ChunkSection> after = ChunkListSections(new_list);
  size_t covered = 0;
  for (const ChunkSection& section : before) {
    EXPECT_GE(section.chunks, 1u);
    EXPECT_LE(section.chunks, kMaxSectionChunks);
    covered += section.chunks;
  }
  EXPECT_EQ(covered, old_list.chunks.size());
  size_t changed = 0;
  for (const ChunkSection& section : after) {
    bool known = false;
    for (const ChunkSection& old_section : before) known = known || old_section.digest == section.digest;
    // Looks for the digest anywhere among the old sections, so a section that merely moved still
    // counts as known.
    changed += known ? 0 : 1;
  }
  // The one or two sections around the change, of some 47.
  EXPECT_GE(changed, 1u);
  EXPECT_LE(changed, 2u);
  // With only a few sections, a limit of two changed ones would prove little.
  EXPECT_GT(before.size(), 20u);
}

TEST(ChunkIndex, ReadsWhatItWritesAndRebuildsTheListsHead) {
  const ChunkList list = ListOf(700, 3);
  const ChunkIndex index = ChunkIndexOf(list);
  const std::string bytes = ChunkIndexBytes(index);
  ChunkIndex read;
  ASSERT_TRUE(ParseChunkIndex(bytes, &read));
  EXPECT_EQ(read, index);
  EXPECT_EQ(ChunkListHead(read), ChunkListBytes(list).substr(0, kChunkListFixedBytes));
  // The number of chunks in the first section is also the position of the second section's first
  // entry, 36 bytes per entry after the fixed head.
  EXPECT_EQ(ChunkEntriesOffset(index.sections[0].chunks), kChunkListFixedBytes + 36u * index.sections[0].chunks);
}

TEST(ChunkIndex, RefusesAnIndexThatLies) {
  const ChunkIndex good = ChunkIndexOf(ListOf(700, 4));
  const std::string bytes = ChunkIndexBytes(good);
  // Replaces bytes without changing the length, so a refusal is due to the altered value and not
  // to a missing or extra byte. The embedded list head starts at 52, so its file size is at 68,
  // its maximum at 84 and its count at 88; the section count follows at 92.
  const auto with = [&](size_t at, const std::string& replacement) {
    std::string changed = bytes;
    changed.replace(at, replacement.size(), replacement);
    return changed;
  };
  // One less or one more than this makes the sections add up to 699 or 701 chunks against the 700
  // in the list head.
  const uint32_t first = good.sections[0].chunks;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", std::string(kChunkIndexHeader)},
      {"another header", with(0, "KORVAN-CHUNK-INDEX 2")},
      {"a list head that is not one", with(52, "KORVAN-CHUNKS 2\n")},
      {"a rule of its own", with(52 + 32, Little(kMax * 4, 4))},
      {"no chunks in the list", with(52 + 36, Little(0, 4))},
      {"more chunks than the file could hold", with(52 + 16, Little(kMin, 8))},
      {"sections short of the list", with(kChunkIndexFixedBytes, Little(first - 1, 4))},
      {"sections past the list", with(kChunkIndexFixedBytes, Little(first + 1, 4))},
      {"an empty section", with(kChunkIndexFixedBytes, Little(0, 4))},
      {"a section too long", with(kChunkIndexFixedBytes, Little(kMaxSectionChunks + 1, 4))},
      {"a section count above the sections", with(92, Little(good.sections.size() + 1, 4))},
      {"a byte too many", bytes + "x"},
      {"a byte short", bytes.substr(0, bytes.size() - 1)},
  };
  for (const auto& c : cases) {
    ChunkIndex index;
    EXPECT_FALSE(ParseChunkIndex(c.bytes, &index)) << c.name;
  }
}

}  // namespace
