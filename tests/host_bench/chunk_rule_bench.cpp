// What a chunk rule costs and saves, for choosing kChunkRule: a generated
// file (random bytes, as the compressed archives of a game client are) and
// the three changes of a weekly patch (1 % overwritten in one place, 1 % in a
// hundred places, 1 MiB put in front), each cut by every rule listed. For
// each rule it prints the number of chunks and what the chunk list and its
// index add to the operator's disk; for each change the bytes an up-to-date
// player fetches and the requests that takes, both as the launcher does it
// (the index, the sections of the list it lacks, the chunks it lacks; one
// request per run of adjacent missing sections or chunks) and as it would
// with the list fetched whole instead. It also prints the rate of cutting
// and hashing.
//
//   chunk_rule_bench [FILE_MIB]     default 1024
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "update/chunk_list.h"

namespace {

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// splitmix64: the same bytes for every run.
struct Random {
  uint64_t state;
  uint64_t Next() {
    state += 0x9e3779b97f4a7c15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  void Fill(std::string* bytes, size_t at, size_t count) {
    for (size_t i = 0; i < count; i += 8) {
      const uint64_t value = Next();
      for (size_t k = 0; k < 8 && i + k < count; ++k) (*bytes)[at + i + k] = static_cast<char>(value >> (8 * k));
    }
  }
};

ChunkList Cut(const std::string& bytes, const ChunkRule& rule) {
  ChunkListBuilder builder;
  StartChunkList(&builder, rule);
  AddToChunkList(&builder, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  FinishChunkList(&builder);
  return builder.list;
}

struct DigestHash {
  size_t operator()(const ChunkDigest& d) const {
    size_t h = 0;
    for (size_t i = 0; i < sizeof h; ++i) h = (h << 8) | d[i];
    return h;
  }
};

struct Cost {
  uint64_t chunks = 0;     // bytes of the missing chunks
  uint64_t chunk_runs = 0;
  uint64_t list = 0;       // bytes of the whole list
  uint64_t index = 0;      // bytes of the index
  uint64_t sections = 0;   // bytes of the missing sections
  uint64_t section_runs = 0;
};

Cost UpdateCost(const ChunkList& old_list, const ChunkList& new_list) {
  Cost cost;
  std::unordered_set<ChunkDigest, DigestHash> have;
  for (const ChunkEntry& chunk : old_list.chunks) have.insert(chunk.digest);
  bool in_run = false;
  for (const ChunkEntry& chunk : new_list.chunks) {
    const bool missing = have.count(chunk.digest) == 0;
    if (missing) cost.chunks += chunk.size;
    if (missing && !in_run) ++cost.chunk_runs;
    in_run = missing;
  }
  cost.list = ChunkListBytes(new_list).size();
  const ChunkIndex index = ChunkIndexOf(new_list);
  cost.index = ChunkIndexBytes(index).size();
  std::unordered_set<ChunkDigest, DigestHash> have_sections;
  for (const ChunkSection& section : ChunkListSections(old_list)) have_sections.insert(section.digest);
  in_run = false;
  for (const ChunkSection& section : index.sections) {
    const bool missing = have_sections.count(section.digest) == 0;
    if (missing) cost.sections += kChunkListEntryBytes * section.chunks;
    if (missing && !in_run) ++cost.section_runs;
    in_run = missing;
  }
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const size_t size = static_cast<size_t>(mib) << 20;
  Random random{42};
  std::string old_file(size, '\0');
  random.Fill(&old_file, 0, size);

  const size_t one_percent = size / 100;
  std::string one_place = old_file;
  random.Fill(&one_place, size * 37 / 100, one_percent);
  std::string scattered = old_file;
  const size_t piece = one_percent / 100;
  for (size_t k = 0; k < 100; ++k) {
    // Evenly spread with a random shift inside each hundredth of the file.
    const size_t slot = size / 100;
    const size_t at = k * slot + static_cast<size_t>(random.Next() % (slot - piece));
    random.Fill(&scattered, at, piece);
  }
  std::string front(size_t{1} << 20, '\0');
  random.Fill(&front, 0, front.size());
  front += old_file;

  struct Case {
    const char* name;
    const std::string* bytes;
  } cases[] = {{"1 % in one place", &one_place}, {"1 % in 100 places", &scattered}, {"1 MiB in front", &front}};

  std::vector<ChunkRule> rules;
  for (uint32_t average : {4096u, 8192u, 16384u, 32768u, 65536u}) {
    rules.push_back({average / 4, average, average * 4});
    rules.push_back({average / 2, average, average * 2});
    rules.push_back({average / 8, average, average * 8});
  }

  std::printf("file %llu MiB of random bytes; bytes as %% of the file\n", static_cast<unsigned long long>(mib));
  std::printf("%-14s %7s %7s | %-17s %9s %8s | %9s %8s\n", "min/avg/max", "chunks", "disk", "change",
              "fetched", "requests", "list whole", "requests");
  for (const ChunkRule& rule : rules) {
    const double started = Now();
    const ChunkList old_list = Cut(old_file, rule);
    const double took = Now() - started;
    char name[64];
    std::snprintf(name, sizeof name, "%u/%u/%u KiB", rule.min_bytes / 1024, rule.average_bytes / 1024,
                  rule.max_bytes / 1024);
    const double disk = 100.0 * static_cast<double>(ChunkListBytes(old_list).size() +
                                                    ChunkIndexBytes(ChunkIndexOf(old_list)).size()) /
                        static_cast<double>(size);
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
      const ChunkList new_list = Cut(*cases[c].bytes, rule);
      const Cost cost = UpdateCost(old_list, new_list);
      const double file = static_cast<double>(cases[c].bytes->size());
      char chunks[32] = "";
      char share[32] = "";
      if (c == 0) {
        std::snprintf(chunks, sizeof chunks, "%zu", old_list.chunks.size());
        std::snprintf(share, sizeof share, "+%.3f", disk);
      }
      std::printf("%-14s %7s %7s | %-17s %9.3f %8llu | %9.3f %8llu\n", c == 0 ? name : "", chunks, share,
                  cases[c].name, 100.0 * static_cast<double>(cost.index + cost.sections + cost.chunks) / file,
                  static_cast<unsigned long long>(1 + cost.section_runs + cost.chunk_runs),
                  100.0 * static_cast<double>(cost.list + cost.chunks) / file,
                  static_cast<unsigned long long>(1 + cost.chunk_runs));
    }
    std::printf("%-14s cut and hashed at %.0f MiB/s\n", "", static_cast<double>(mib) / took);
  }
  return 0;
}
