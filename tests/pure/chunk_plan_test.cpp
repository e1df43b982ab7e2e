#include "update/chunk_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A list of chunks named by letters: "abcd" is four chunks whose digests
// begin with those letters, each of `size` bytes.
ChunkList Letters(const std::string& names, uint32_t size = 100) {
  ChunkList list;
  list.rule = kChunkRule;
  for (const char name : names) {
    ChunkEntry entry;
    entry.size = size;
    entry.digest.fill(static_cast<unsigned char>(name));
    list.chunks.push_back(entry);
    list.file_size += size;
  }
  return list;
}

// What a launcher holding `installed` fetches for `wanted`: adjacent missing
// chunks are one request, a chunk held anywhere in the installed file is
// copied, and chunks already at the start of the partial file are neither.
TEST(PlanChunks, FetchesRunsOfMissingChunksAndCopiesTheRest) {
  const struct {
    const char* name;
    std::string installed;  // "" for no installed file
    std::string wanted;
    size_t held;
    uint64_t fetch_bytes;
    size_t fetch_runs;
    size_t copied;
  } cases[] = {
      {"nothing changed", "abcdef", "abcdef", 0, 0, 0, 6},
      {"first install", "", "abcdef", 0, 600, 1, 0},
      {"one chunk changed", "abcdef", "abXdef", 0, 100, 1, 5},
      {"two adjacent changed: one request", "abcdef", "abXYef", 0, 200, 1, 4},
      {"two apart: two requests", "abcdef", "aXcdYf", 0, 200, 2, 4},
      {"put in front", "abcdef", "XYabcdef", 0, 200, 1, 6},
      {"moved around", "abcdef", "fedcba", 0, 0, 0, 6},
      {"a chunk twice", "abc", "aabcc", 0, 0, 0, 5},
      {"all new", "abc", "XYZ", 0, 300, 1, 0},
      {"resumed after three held", "", "abcdef", 3, 300, 1, 0},
      {"resumed with the rest installed", "abcdef", "abXdef", 3, 0, 0, 3},
      {"resumed past a change", "abcdef", "aXcdYf", 2, 100, 1, 3},
      {"all held", "", "abc", 3, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const ChunkLookup lookup = LookUpChunks(Letters(c.installed));
    const ChunkPlan plan = PlanChunks(Letters(c.wanted), c.installed.empty() ? nullptr : &lookup, c.held);
    EXPECT_EQ(plan.fetch_bytes, c.fetch_bytes) << c.name;
    EXPECT_EQ(plan.fetch_runs, c.fetch_runs) << c.name;
    EXPECT_EQ(plan.copied_chunks, c.copied) << c.name;
    EXPECT_EQ(plan.copied_bytes, 100u * c.copied) << c.name;
  }
}

TEST(FindChunk, MatchesDigestAndSizeAndGivesTheOffset) {
  ChunkList installed = Letters("abc");
  installed.chunks[2].size = 50;
  const ChunkLookup lookup = LookUpChunks(installed);
  ASSERT_NE(FindChunk(lookup, installed.chunks[2]), nullptr);
  EXPECT_EQ(FindChunk(lookup, installed.chunks[2])->offset, 200u);
  EXPECT_EQ(FindChunk(lookup, installed.chunks[1])->offset, 100u);
  ChunkEntry other_size = installed.chunks[2];
  other_size.size = 51;
  EXPECT_EQ(FindChunk(lookup, other_size), nullptr);
  EXPECT_EQ(FindChunk(lookup, Letters("z").chunks[0]), nullptr);
  EXPECT_EQ(FindChunk(LookUpChunks(ChunkList()), installed.chunks[0]), nullptr);
}

TEST(MissingSections, RunsOfSectionsTheLauncherLacks) {
  // Sections of one entry each, so the runs are easy to read.
  const auto sections = [](const std::string& names) {
    std::vector<ChunkSection> out;
    for (const char name : names) {
      ChunkSection section;
      section.chunks = 2;
      section.digest.fill(static_cast<unsigned char>(name));
      out.push_back(section);
    }
    return out;
  };
  ChunkIndex index;
  index.sections = sections("abcdef");
  const struct {
    const char* name;
    std::string held;
    std::vector<std::pair<size_t, size_t>> runs;  // first section, sections
  } cases[] = {
      {"all held", "fedcba", {}},
      {"none held", "", {{0, 6}}},
      {"the middle", "abef", {{2, 2}}},
      {"both ends", "bcde", {{0, 1}, {5, 1}}},
  };
  for (const auto& c : cases) {
    const std::vector<FetchRun> runs = MissingSections(index, sections(c.held));
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].first_item, c.runs[i].first) << c.name;
      EXPECT_EQ(runs[i].items, c.runs[i].second) << c.name;
      EXPECT_EQ(runs[i].offset, ChunkEntriesOffset(2 * c.runs[i].first)) << c.name;
      EXPECT_EQ(runs[i].bytes, kChunkListEntryBytes * 2 * c.runs[i].second) << c.name;
    }
  }
}

}  // namespace
