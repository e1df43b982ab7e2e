#include "update/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kHashA(64, 'a');
const std::string kHashB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

std::string FileLine(const std::string& path, const std::string& size = "10",
                     const std::string& hash = kHashA) {
  return "file " + hash + " " + size + " " + path;
}

std::string WithHeader(const std::string& body) { return "KORVAN-PATCH 1\n" + body; }

struct ManifestCase {
  const char* name;
  std::string text;
  bool ok;
};

// Whole-manifest outcomes: header handling, line kinds, line endings and
// the failure of the whole parse on any bad file line.
TEST(ParseManifest, AcceptsOrRejectsWholeManifests) {
  const ManifestCase cases[] = {
      {"plain LF manifest", WithHeader(FileLine("a.txt") + "\n"), true},
      {"no final LF", WithHeader(FileLine("a.txt")), true},
      {"all lines CR LF", "KORVAN-PATCH 1\r\n" + FileLine("a.txt") + "\r\n", false},
      {"LF header, CR LF later lines", WithHeader(FileLine("a.txt") + "\r\n"), true},
      {"byte-order mark", "\xEF\xBB\xBF" + WithHeader(FileLine("a.txt") + "\n"), false},
      {"empty input", "", false},
      {"header only", "KORVAN-PATCH 1", false},
      {"header and LF only", "KORVAN-PATCH 1\n", false},
      {"header and version, no files", WithHeader("version 1.0\n"), false},
      {"other header version", "KORVAN-PATCH 2\n" + FileLine("a.txt"), false},
      {"header with trailing space", "KORVAN-PATCH 1 \n" + FileLine("a.txt"), false},
      {"lower-case header", "korvan-patch 1\n" + FileLine("a.txt"), false},
      {"header not first", "\n" + WithHeader(FileLine("a.txt")), false},
      {"ignored lines around an entry",
       WithHeader("# comment 1 2 3\n\nfiles " + kHashA + " 1 a\nversion\nfile\nabcd\n" +
                  "unknown=key\n\r\n" + FileLine("a.txt") + "\n"),
       true},
      {"good line then bad line", WithHeader(FileLine("a.txt") + "\n" + FileLine("../b")), false},
      {"bad line then good line", WithHeader(FileLine("../b") + "\n" + FileLine("a.txt")), false},
      {"bare \"file \"", WithHeader(FileLine("a.txt") + "\nfile \n"), false},
      {"\"file \" with CR", WithHeader(FileLine("a.txt") + "\nfile \r\n"), false},
      {"no space after hash", WithHeader("file " + kHashA), false},
      {"no space after size", WithHeader("file " + kHashA + " 10"), false},
      {"empty hash", WithHeader("file  10 a.txt"), false},
      {"hash of 63", WithHeader(FileLine("a.txt", "1", kHashA.substr(1))), false},
      {"hash of 65", WithHeader(FileLine("a.txt", "1", kHashA + "a")), false},
      {"upper-case hash", WithHeader(FileLine("a.txt", "1", std::string(64, 'A'))), false},
      {"one upper-case F", WithHeader(FileLine("a.txt", "1", "F" + kHashA.substr(1))), false},
      {"non-hex hash", WithHeader(FileLine("a.txt", "1", "g" + kHashA.substr(1))), false},
      {"empty path", WithHeader(FileLine("")), false},
      {"CR inside path", WithHeader(FileLine("a\rb")), false},
      {"two CRs at the end", WithHeader(FileLine("a.txt") + "\r\r\n"), false},
      {"NUL in path", WithHeader(FileLine(std::string("a\0b", 3))), false},
  };
  for (const ManifestCase& c : cases) {
    PatchManifest manifest;
    EXPECT_EQ(ParseManifest(c.text, &manifest), c.ok) << c.name;
  }
}

TEST(ParseManifest, KeepsEntriesInOrderWithFields) {
  PatchManifest manifest;
  ASSERT_TRUE(ParseManifest(WithHeader(FileLine("data/my file.txt", "123", kHashB) + "\r\n" +
                                       FileLine("a.txt", "0") + "\n" +
                                       FileLine("b.txt", "7", kHashB)),
                            &manifest));
  ASSERT_EQ(manifest.entries.size(), 3u);
  EXPECT_EQ(manifest.entries[0].path, "data/my file.txt");
  EXPECT_EQ(manifest.entries[0].hash, kHashB);
  EXPECT_EQ(manifest.entries[0].size, 123u);
  EXPECT_EQ(manifest.entries[1].path, "a.txt");
  EXPECT_EQ(manifest.entries[1].size, 0u);
  EXPECT_EQ(manifest.entries[2].path, "b.txt");
  EXPECT_EQ(manifest.entries[2].size, 7u);
  EXPECT_EQ(manifest.version, "");
}

// A chunks line names the chunk index of the file line just before it. The
// manifest is signed, so a line that does not fit is the publisher's slip:
// it costs only the chunk list (the file is fetched whole), never the patch.
TEST(ParseManifest, ChunksLinesGoWithTheFileBefore) {
  const std::string chunks = "chunks " + kHashB + " 812";
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> indexes;  // per entry: hash and size, or "" for none
  } cases[] = {
      {"after its file", FileLine("a") + "\n" + chunks + "\n" + FileLine("b"), {kHashB + " 812", ""}},
      {"CR LF", FileLine("a") + "\r\n" + chunks + "\r\n", {kHashB + " 812"}},
      {"for the second file", FileLine("a") + "\n" + FileLine("b") + "\n" + chunks, {"", kHashB + " 812"}},
      {"before any file", chunks + "\n" + FileLine("a"), {""}},
      {"after a version line", FileLine("a") + "\nversion 1\n" + chunks, {""}},
      {"a second one", FileLine("a") + "\n" + chunks + "\nchunks " + kHashA + " 900", {kHashB + " 812"}},
      {"upper-case digest", FileLine("a") + "\nchunks " + std::string(64, 'B') + " 812", {""}},
      {"no size", FileLine("a") + "\nchunks " + kHashB, {""}},
      {"size zero", FileLine("a") + "\nchunks " + kHashB + " 0", {""}},
      {"leading zero", FileLine("a") + "\nchunks " + kHashB + " 0812", {""}},
      {"trailing space", FileLine("a") + "\n" + chunks + " ", {""}},
      {"over the index's cap", FileLine("a") + "\nchunks " + kHashB + " 99999999999", {""}},
      {"\"chunk\" is another kind", FileLine("a") + "\nchunk " + kHashB + " 812", {""}},
  };
  for (const auto& c : cases) {
    PatchManifest manifest;
    ASSERT_TRUE(ParseManifest(WithHeader(c.body), &manifest)) << c.name;
    ASSERT_EQ(manifest.entries.size(), c.indexes.size()) << c.name;
    for (size_t i = 0; i < c.indexes.size(); ++i) {
      const ManifestEntry& entry = manifest.entries[i];
      const std::string got = entry.chunks_hash.empty() ? std::string()
                                                        : entry.chunks_hash + " " + std::to_string(entry.chunks_size);
      EXPECT_EQ(got, c.indexes[i]) << c.name << ", entry " << i;
    }
  }
}

// Windows ignores letter case in file names, and a name is either a file or a
// folder: a signed manifest listing both kinds of pair can never be matched
// by any folder, so it is refused like any malformed one, whatever the order.
TEST(ParseManifest, RefusesPathsThatCollideOnWindows) {
  struct CollisionCase {
    std::vector<std::string> paths;
    bool ok;
    const char* first;   // the earlier path of the colliding pair
    const char* second;  // the one that collides with it
  };
  const CollisionCase cases[] = {
      {{"a.txt", "b.txt", "data/a.bin", "data2/a.bin"}, true, "", ""},
      {{"a.txt", "a.txt"}, false, "a.txt", "a.txt"},
      {{"Data/a.bin", "data/A.bin"}, false, "Data/a.bin", "data/A.bin"},
      {{"x/README", "y.txt", "X/readme"}, false, "x/README", "X/readme"},
      {{"a", "a/b"}, false, "a", "a/b"},
      {{"a/b", "a"}, false, "a", "a/b"},
      {{"pack/x", "PACK/X/y/z.bin"}, false, "pack/x", "PACK/X/y/z.bin"},
      {{"a/b/c", "A/B"}, false, "A/B", "a/b/c"},
      // Near misses: a common prefix is not a folder, and a folder shared by
      // two files is not a collision.
      {{"a", "ab/c"}, true, "", ""},
      {{"a.b", "a/b"}, true, "", ""},
      {{"dir/one", "DIR/two", "Dir/three/x"}, true, "", ""},
      {{"a b", "a/b", "a_b"}, true, "", ""},
  };
  for (const CollisionCase& c : cases) {
    std::string text;
    std::vector<ManifestEntry> entries;
    for (const std::string& path : c.paths) {
      text += FileLine(path) + "\n";
      entries.push_back(ManifestEntry{kHashA, 10, path, "", 0});
    }
    PatchManifest manifest;
    EXPECT_EQ(ParseManifest(WithHeader(text), &manifest), c.ok) << c.paths[0] << " / " << c.paths[1];
    std::string first = "-", second = "-";
    EXPECT_EQ(FindCollidingPaths(entries, &first, &second), !c.ok) << c.paths[0];
    if (!c.ok) {
      EXPECT_EQ(first, c.first) << c.paths[0];
      EXPECT_EQ(second, c.second) << c.paths[0];
    }
  }
}

TEST(ParseManifest, SizeTokenReadsLeadingDigits) {
  struct SizeCase {
    const char* token;
    uint64_t size;
  };
  const SizeCase cases[] = {
      {"0", 0},
      {"42", 42},
      {"abc", 0},
      {"", 0},  // two spaces in a row
      {"12abc", 12},
      {"+5", 0},
      {"-5", 0},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 18446744073709551615ull},
      {"99999999999999999999999", 18446744073709551615ull},
  };
  for (const SizeCase& c : cases) {
    PatchManifest manifest;
    ASSERT_TRUE(ParseManifest(WithHeader(FileLine("a.txt", c.token)), &manifest)) << c.token;
    ASSERT_EQ(manifest.entries.size(), 1u);
    EXPECT_EQ(manifest.entries[0].size, c.size) << c.token;
    EXPECT_EQ(manifest.entries[0].path, "a.txt") << c.token;
  }
}

TEST(ParseManifest, VersionLines) {
  struct VersionCase {
    std::string lines;
    std::string version;
  };
  const VersionCase cases[] = {
      {"", ""},
      {"version \n", ""},
      {"version 2026.12.12-001\n", "2026.12.12-001"},
      {"version 2026.12.12-001\r\n", "2026.12.12-001"},
      {"version  two words \n", " two words "},
      {"version 1\nversion 2\n", "2"},
      {"version\n", ""},            // no space: an ignored line
      {"Version 3\n", ""},          // case matters
      {"version \xC3\xA9t\xC3\xA9\n", "\xC3\xA9t\xC3\xA9"},
  };
  for (const VersionCase& c : cases) {
    // The position among the file lines does not matter: try before and after.
    for (const std::string& text : {WithHeader(c.lines + FileLine("a.txt") + "\n"),
                                    WithHeader(FileLine("a.txt") + "\n" + c.lines)}) {
      PatchManifest manifest;
      ASSERT_TRUE(ParseManifest(text, &manifest)) << c.lines;
      EXPECT_EQ(manifest.version, c.version) << c.lines;
    }
  }
}

// The release key a manifest trusts: one line, one spelling. A line that
// only looks like it is refused rather than ignored, since a typo would
// otherwise publish a release no release record can ever name.
TEST(ParseManifest, ReleaseKeyLine) {
  struct KeyCase {
    std::string lines;
    bool ok;
    std::string key;
    uint64_t generation;
  };
  const KeyCase cases[] = {
      {"", true, "", 0},
      {"release-key " + kHashB + " 1\n", true, kHashB, 1},
      {"release-key " + kHashB + " 999999999\r\n", true, kHashB, 999999999},
      {"release-key " + kHashB + " 1\nrelease-key " + kHashB + " 1\n", false, "", 0},
      {"release-key " + kHashB + " 0\n", false, "", 0},
      {"release-key " + kHashB + " 01\n", false, "", 0},
      {"release-key " + kHashB + " 1000000000\n", false, "", 0},
      {"release-key " + kHashB + "\n", false, "", 0},
      {"release-key " + kHashB + " 1 \n", false, "", 0},
      {"release-key " + std::string(64, 'A') + " 1\n", false, "", 0},
      {"release-key " + kHashB.substr(1) + " 1\n", false, "", 0},
      {"release-key\n", true, "", 0},  // no space: a line of no kind, ignored like "version"
      {"release-keys " + kHashB + " 1\n", true, "", 0},
  };
  for (const KeyCase& c : cases) {
    for (const std::string& text : {WithHeader(c.lines + FileLine("a.txt") + "\n"),
                                    WithHeader(FileLine("a.txt") + "\n" + c.lines)}) {
      PatchManifest manifest;
      EXPECT_EQ(ParseManifest(text, &manifest), c.ok) << c.lines;
      if (!c.ok) continue;
      EXPECT_EQ(manifest.release_key, c.key) << c.lines;
      EXPECT_EQ(manifest.release_key_generation, c.generation) << c.lines;
    }
  }
  PatchManifest reused;
  ASSERT_TRUE(ParseManifest(WithHeader("release-key " + kHashB + " 4\n" + FileLine("a.txt")), &reused));
  ASSERT_TRUE(ParseManifest(WithHeader(FileLine("b.txt")), &reused));
  EXPECT_EQ(reused.release_key, "");
  EXPECT_EQ(reused.release_key_generation, 0u);
}

TEST(ParseManifest, CarriageReturnsStayOutOfPathsAndVersion) {
  PatchManifest manifest;
  ASSERT_TRUE(ParseManifest(
      WithHeader("version 9\r\n" + FileLine("a b.txt") + "\r\n" + FileLine("c.txt") + "\r"),
      &manifest));
  EXPECT_EQ(manifest.version, "9");
  ASSERT_EQ(manifest.entries.size(), 2u);
  EXPECT_EQ(manifest.entries[0].path, "a b.txt");
  EXPECT_EQ(manifest.entries[1].path, "c.txt");
}

TEST(ParseManifest, ReusedOutputStartsEmpty) {
  PatchManifest manifest;
  ASSERT_TRUE(ParseManifest(WithHeader("version 1\n" + FileLine("a.txt")), &manifest));
  ASSERT_TRUE(ParseManifest(WithHeader(FileLine("b.txt")), &manifest));
  EXPECT_EQ(manifest.version, "");
  ASSERT_EQ(manifest.entries.size(), 1u);
  EXPECT_EQ(manifest.entries[0].path, "b.txt");
}

struct PathCase {
  std::string path;
  bool safe;
};

TEST(IsSafeManifestPath, Table) {
  const PathCase cases[] = {
      {"a", true},
      {"Korvan.exe", true},
      {"data/my file.txt", true},
      {"launcher/news.txt", true},
      {"a/b/c/d.e", true},
      {" leading space", true},
      {"dir/ lead", true},
      {"..a", true},
      {"a..", false},
      {".hidden", true},
      {"a/.b", true},
      {"a/...b", true},
      {"~`!@#$%^&()-_=+[]{};',", true},
      {"", false},
      {"/abs", false},
      {"/", false},
      {"dir/", false},
      {"../x", false},
      {"..", false},
      {".", false},
      {"a/..", false},
      {"a/../b", false},
      {"a/./b", false},
      {"./a", false},
      {"a//b", false},
      {"C:/x", false},
      {"C:x", false},
      {"file.txt:stream", false},
      {"a\\b", false},
      {"name.", false},
      {"name ", false},
      {"dir./a", false},
      {"dir /a", false},
      {"a\"b", false},
      {"a*b", false},
      {"a<b", false},
      {"a>b", false},
      {"a?b", false},
      {"a|b", false},
      {"a\tb", false},
      {"a\x1f" "b", false},
      {"a\x7f" "b", false},
      {"caf\xC3\xA9", false},
      {"a\x80", false},
      {"a\xff", false},
      {std::string("a\0b", 3), false},
      {std::string(240, 'x'), true},
      {std::string(241, 'x'), false},
      {std::string(119, 'x') + "/" + std::string(120, 'y'), true},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(IsSafeManifestPath(c.path), c.safe) << '"' << c.path << '"';
  }
}

// Names Windows keeps for devices, in any segment, case and extension, and
// the launcher's own partial files: the same rule publish applies.
TEST(IsSafeManifestPath, RefusesDeviceNamesAndPartialFiles) {
  const PathCase cases[] = {
      {"CON", false},
      {"con", false},
      {"NUL.dat", false},
      {"aux.txt", false},
      {"Prn.tar.gz", false},
      {"lpt1/x.txt", false},
      {"data/COM9", false},
      {"a/b/Lpt5.x/c", false},
      {"nul .txt", false},
      {"nul  .a.b", false},
      {"nul.", false},
      {"nul ", false},
      {"com1.", false},
      {"a.txt.korpart", false},
      {"A.TXT.KORPART", false},
      {"x.korpart/y", false},
      {".korpart", false},
      {"com0", true},
      {"com10", true},
      {"lpt", true},
      {"com1x.dat", true},
      {"connect.txt", true},
      {"nula", true},
      {"xnul", true},
      {" nul", true},
      {"a.nul", true},
      {"file.korpart.bak", true},
      {"korpart", true},
      {"a.korparts", true},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(IsSafeManifestPath(c.path), c.safe) << '"' << c.path << '"';
  }
}

// A listed file and its partial file, or a device name, make the whole
// manifest one the launcher refuses (the run ends as a bad signature) instead
// of one that fails at every start or writes what Windows cannot remove.
TEST(ParseManifest, RefusesPathsThatCollideWithPartialFilesOrNameDevices) {
  for (const std::string& path : {std::string("a.txt.korpart"), std::string("CON"),
                                  std::string("lpt1/x.txt"), std::string("sub/Nul.dat")}) {
    PatchManifest manifest;
    EXPECT_FALSE(ParseManifest(WithHeader(FileLine("a.txt") + "\n" + FileLine(path)), &manifest))
        << path;
  }
}

// Every unsafe path above also rejects a manifest that carries it; every safe
// one is accepted, byte for byte.
TEST(ParseManifest, AppliesThePathRules) {
  const std::string paths[] = {"../x", "a//b", "a/./b", "dir/", "/abs", "C:/x", "a\\b",
                               "name.", "name ", std::string(241, 'p')};
  for (const std::string& path : paths) {
    PatchManifest manifest;
    EXPECT_FALSE(ParseManifest(WithHeader(FileLine("ok.txt") + "\n" + FileLine(path)), &manifest))
        << path;
  }
  const std::string long_path(240, 'p');
  PatchManifest manifest;
  ASSERT_TRUE(ParseManifest(WithHeader(FileLine(long_path)), &manifest));
  EXPECT_EQ(manifest.entries[0].path, long_path);
}

}  // namespace
