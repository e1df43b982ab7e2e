/*
 * Checks a text cache of file hashes, one record per line holding hash, size, modification time
 * and path. ParseHashCacheText builds a map keyed by path, FormatHashCacheText writes it out in
 * key order, and TrustedCachedHash looks up a path and gives its hash only if size and time still
 * match. The tests take these in turn, with a round trip between parser and formatter in the
 * middle. The path comes last in a record because it may hold spaces.
 */
#include "update/hash_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kH1(64, '1');
const std::string kH2(64, '2');

// One map item laid flat, key and value together, so that a table row can spell out a whole
// record.
struct Expected {
  std::string path;
  uint64_t size;
  uint64_t mtime;
  std::string hash;
};

struct ParseCase {
  const char* name;
  std::string text;
  std::vector<Expected> entries;  // in map order
};

// Damage has two outcomes. A size or time that is not a plain number in 64-bit range ends reading,
// so records after it are lost while earlier ones stay: after "x 2 b" the good record for c is not
// read. A number followed by something other than a space costs only its own line: "1 2x" is
// dropped and b is still read.
TEST(ParseHashCacheText, Table) {
  const ParseCase cases[] = {
      {"empty file", "", {}},
      {"only white space", " \r\n\n\t", {}},
      {"path with a space", kH1 + " 10 20 data/a b.txt\r\n", {{"data/a b.txt", 10, 20, kH1}}},
      {"LF only, no final line end", kH1 + " 10 20 a\n" + kH2 + " 1 2 b",
       {{"a", 10, 20, kH1}, {"b", 1, 2, kH2}}},
      {"path with a leading space", kH1 + " 1 2  lead\r\n", {{" lead", 1, 2, kH1}}},
      {"trailing spaces kept", kH1 + " 1 2 a  \r\n", {{"a  ", 1, 2, kH1}}},
      {"line ending after the mtime", kH1 + " 1 2\r\n" + kH2 + " 3 4 b\r\n", {{"b", 3, 4, kH2}}},
      {"no space right after the mtime", kH1 + " 1 2x\r\n" + kH2 + " 3 4 b\r\n",
       {{"b", 3, 4, kH2}}},
      {"tab after the mtime", kH1 + " 1 2\tp\r\n" + kH2 + " 3 4 b\r\n", {{"b", 3, 4, kH2}}},
      {"size x ends reading",
       kH1 + " 1 2 a\r\n" + kH2 + " x 2 b\r\n" + kH1 + " 5 6 c\r\n", {{"a", 1, 2, kH1}}},
      {"mtime y ends reading", kH1 + " 1 2 a\r\n" + kH2 + " 1 y b\r\n" + kH1 + " 5 6 c\r\n",
       {{"a", 1, 2, kH1}}},
      {"size 10x ends reading", kH1 + " 1 2 a\r\n" + kH2 + " 10x 2 b\r\n", {{"a", 1, 2, kH1}}},
      {"sign ends reading", kH1 + " 1 2 a\r\n" + kH2 + " -1 2 b\r\n" + kH2 + " +1 2 c\r\n",
       {{"a", 1, 2, kH1}}},
      {"overflow ends reading", kH1 + " 1 2 a\r\n" + kH2 + " 18446744073709551616 2 b\r\n",
       {{"a", 1, 2, kH1}}},
      {"largest numbers", kH1 + " 18446744073709551615 18446744073709551615 a\r\n",
       {{"a", 18446744073709551615ull, 18446744073709551615ull, kH1}}},
      {"truncated record at the end", kH1 + " 1 2 a\r\n" + kH2 + " 5", {{"a", 1, 2, kH1}}},
      {"truncated hash at the end", kH1 + " 1 2 a\r\n" + kH2.substr(0, 10), {{"a", 1, 2, kH1}}},
      {"later duplicate wins", kH1 + " 1 2 a\r\n" + kH2 + " 3 4 a\r\n", {{"a", 3, 4, kH2}}},
      {"blank lines between records", "\r\n" + kH1 + " 1 2 a\r\n\r\n\r\n" + kH2 + " 3 4 b\r\n",
       {{"a", 1, 2, kH1}, {"b", 3, 4, kH2}}},
      {"tokens on separate lines", kH1 + "\n1\n2 a\n", {{"a", 1, 2, kH1}}},
      {"leading zeros read", kH1 + " 007 08 a\r\n", {{"a", 7, 8, kH1}}},
      {"hash not checked", "XYZ 1 2 a\r\n", {{"a", 1, 2, "XYZ"}}},
      {"lone CR stays in the path", kH1 + " 1 2 a\rb\r\n", {{"a\rb", 1, 2, kH1}}},
      {"unsorted input comes out sorted", kH1 + " 1 2 b\r\n" + kH2 + " 3 4 a\r\n",
       {{"a", 3, 4, kH2}, {"b", 1, 2, kH1}}},
  };
  for (const ParseCase& c : cases) {
    const HashCache cache = ParseHashCacheText(c.text);
    // Has to be an ASSERT: the loop below indexes c.entries once per cached item and would run
    // past its end if the cache held more.
    ASSERT_EQ(cache.size(), c.entries.size()) << c.name;
    size_t i = 0;
    for (const auto& [path, entry] : cache) {
      const Expected& want = c.entries[i++];
      EXPECT_EQ(path, want.path) << c.name;
      EXPECT_EQ(entry.size, want.size) << c.name;
      EXPECT_EQ(entry.mtime, want.mtime) << c.name;
      EXPECT_EQ(entry.hash, want.hash) << c.name;
    }
  }
}

// The order is by byte value, not alphabetical: space (0x20) comes before "B" (0x42), which comes
// before "a" (0x61) and "d" (0x64).
TEST(FormatHashCacheText, SortedBytewiseWithCrLf) {
  HashCache cache;
  cache["data/a b.txt"] = {10, 20, kH1};
  cache[" lead"] = {0, 133'000'000'000'000'000ull, kH2};
  cache["B.txt"] = {1, 2, kH1};
  cache["a"] = {18446744073709551615ull, 0, kH2};
  EXPECT_EQ(FormatHashCacheText(cache),
            kH2 + " 0 133000000000000000  lead\r\n" +  // two spaces before a leading-space path
                kH1 + " 1 2 B.txt\r\n" +              // "B" sorts before "a" bytewise
                kH2 + " 18446744073709551615 0 a\r\n" +
                kH1 + " 10 20 data/a b.txt\r\n");
  EXPECT_EQ(FormatHashCacheText(HashCache()), "");
}

TEST(FormatHashCacheText, RoundTripsThroughTheParser) {
  HashCache cache;
  for (const char* path : {"a", " lead", "  two leading", "trail ", "x y/z w.dat", "~!@#$%^&()",
                           "very/deep/folder/tree/file.name.ext"}) {
    // The path lengths all differ, so each record gets its own size, such as 1000003 for "a", and
    // a size attached to the wrong path would be noticed.
    cache[path] = {std::string(path).size() * 1000003u, 132'000'000'000'000'000ull + 7, kH1};
  }
  const std::string text = FormatHashCacheText(cache);
  const HashCache back = ParseHashCacheText(text);
  ASSERT_EQ(back.size(), cache.size());
  for (const auto& [path, entry] : cache) {
    ASSERT_EQ(back.count(path), 1u) << '"' << path << '"';
    EXPECT_EQ(back.at(path).size, entry.size);
    EXPECT_EQ(back.at(path).mtime, entry.mtime);
    EXPECT_EQ(back.at(path).hash, entry.hash);
  }
  EXPECT_EQ(FormatHashCacheText(back), text);
}

// Any difference in time makes the cached hash unusable, an older time (19 against 20) as much as
// a newer one. Paths are compared exactly, so another letter case or a trailing space counts as a
// different file.
TEST(TrustedCachedHash, OnlyExactSizeAndTimeUnderTheSamePath) {
  HashCache cache;
  cache["data/a.txt"] = {10, 20, kH1};
  struct TrustCase {
    const char* path;
    uint64_t size;
    uint64_t mtime;
    bool trusted;
  };
  const TrustCase cases[] = {
      {"data/a.txt", 10, 20, true},   {"data/a.txt", 11, 20, false},
      {"data/a.txt", 10, 21, false},  {"data/a.txt", 10, 19, false},
      {"data/A.txt", 10, 20, false},  {"data/a.txt ", 10, 20, false},
      {"other", 10, 20, false},
  };
  for (const TrustCase& c : cases) {
    const std::string* hash = TrustedCachedHash(cache, c.path, c.size, c.mtime);
    EXPECT_EQ(hash != nullptr, c.trusted) << c.path << ' ' << c.size << ' ' << c.mtime;
    // A null result is the normal answer for most rows, and the EXPECT above does not stop the
    // test, so the pointer is checked before it is read.
    if (hash) {
      EXPECT_EQ(*hash, kH1);
    }
  }
}

}  // namespace
