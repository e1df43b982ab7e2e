// The chunk lists of large files: what publish writes for them, what verify
// finds when they are damaged, and that releases share them as they share
// the files (linked, not copied) and a switch carries them along.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host/tool_harness.h"
#include "support/test_key.h"
#include "update/chunk_list.h"
#include "update/content_hash.h"
#include "update/manifest.h"

namespace {

// A 64-bit linear congruential generator: the same size and seed give the same bytes in every run,
// so failures can be repeated. Unsigned overflow wraps and is part of the method. The top byte of
// the state is used because the low bits of such a generator repeat after short periods.
std::string RandomBytes(size_t size, uint64_t seed) {
  std::string bytes(size, '\0');
  uint64_t state = seed;
  for (char& c : bytes) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    c = static_cast<char>(state >> 56);
  }
  return bytes;
}

// 3 << 20 is 3,145,728 bytes, or 3 MiB, large enough for publish to give the file a chunk list.
// The tests use other seeds where they need different content.
const std::string kBig = RandomBytes(3 << 20, 1);

// Two paths in the same temp folder with the same inode are one file on disk, which is how the
// tests tell a link from an equal copy. 0 stands for a path that cannot be read, and one check
// uses it to show that a file is absent.
ino_t Inode(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Chunk objects are stored under the hex form of their digest, so this turns a digest from an
// index into a file name below objects/.
std::string Hex(const ChunkDigest& digest) { return ToHex(digest.data(), digest.size()); }

// Writes the game folder "game-" + name and publishes it as the sibling folder name. Only big
// varies in size between releases; small.bin is one byte below the size from which files are
// chunked, to pin that limit from below.
bool Publish(const HostTempDir& dir, const std::string& name, const std::string& big, const std::string& against) {
  const std::string game = dir / ("game-" + name);
  if (!PutFile(game + "/pack/big.pck", big) || !PutFile(game + "/readme.txt", "release " + name + "\n") ||
      !PutFile(game + "/pack/small.bin", std::string(kChunkedFileMinBytes - 1, 's')))
    return false;
  std::vector<std::string> args = {"publish", game, dir / name, "--key", TestSecretKeyPath(),
                                   "--release-public", TestReleasePublicPath()};
  // against is the name of an earlier release in the same temp folder; when it is empty the option
  // is left out.
  if (!against.empty()) args.insert(args.end(), {"--against", dir / against});
  const ToolRun run = RunPatchTool(args);
  // EXPECT prints the tool's errors here, and the returned bool lets the caller's ASSERT stop the
  // test.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.exit_code == 0;
}

PatchManifest ManifestOf(const std::string& patch) {
  std::string text;
  PatchManifest manifest;
  EXPECT_TRUE(GetFile(patch + "/manifest.txt", &text) && ParseManifest(text, &manifest));
  return manifest;
}

// The result points into manifest.entries, so it is valid only while that manifest lives. Callers
// that pass a temporary from ManifestOf copy the entry in the same statement, before the temporary
// is destroyed. A path that is not listed gives null.
const ManifestEntry* Find(const PatchManifest& manifest, const std::string& path) {
  for (const ManifestEntry& entry : manifest.entries) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

TEST(PatchToolChunks, PublishCutsLargeFilesAndNamesTheirIndex) {
  HostTempDir dir;
  ASSERT_TRUE(Publish(dir, "r1", kBig, ""));
  // Kept in a named variable because big points into it for the rest of the test.
  const PatchManifest manifest = ManifestOf(dir / "r1");
  const ManifestEntry* big = Find(manifest, "pack/big.pck");
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(Find(manifest, "pack/small.bin")->chunks_hash.empty());
  EXPECT_TRUE(Find(manifest, "readme.txt")->chunks_hash.empty());
  ASSERT_FALSE(big->chunks_hash.empty());

  // The index is objects/<its digest>; it names the list, which is the file's.
  std::string index_bytes, list_bytes;
  ASSERT_TRUE(GetFile(dir / ("r1/objects/" + big->chunks_hash), &index_bytes));
  // The object's name must be the digest of its own bytes, and the manifest records its size as
  // well.
  EXPECT_EQ(Sha256Hex(index_bytes), big->chunks_hash);
  EXPECT_EQ(index_bytes.size(), big->chunks_size);
  ChunkIndex index;
  ASSERT_TRUE(ParseChunkIndex(index_bytes, &index));
  ASSERT_TRUE(GetFile(dir / ("r1/objects/" + Hex(index.list_digest)), &list_bytes));
  // The expected list is computed again from the bytes that were published, so the stored objects
  // are compared with the file's content and not just with each other.
  EXPECT_EQ(list_bytes, ChunkListBytes(ChunkListOf(kBig)));
  EXPECT_EQ(index, ChunkIndexOf(ChunkListOf(kBig)));

  const ToolRun verify = RunPatchTool({"verify", dir / "r1", "--public-key", kTestPublicKeyHex});
  EXPECT_EQ(verify.exit_code, 0) << verify.out;
}

// Replaces manifest.txt and signs it with the development key, so that only
// what it names is at fault.
bool Resign(const std::string& patch, const std::string& manifest) {
  // The signature covers the exact manifest text, so both files have to be written together; with
  // only one of them replaced, verify would have a bad signature to report instead of the fault
  // under test.
  const TestSigningKey key = LoadTestSigningKey();
  return key.loaded && PutFile(patch + "/manifest.txt", manifest) &&
         PutFile(patch + "/manifest.sig", SignHex(key, manifest) + "\n");
}

// The manifest with the big file's chunks line replaced.
bool RenameIndex(const std::string& patch, const std::string& index_hash, uint64_t index_size) {
  std::string text;
  if (!GetFile(patch + "/manifest.txt", &text)) return false;
  // Finds the first "chunks " in the text, which is the right one because big.pck is the only file
  // here large enough to have such a line. The line end stays outside the replaced range, so the
  // following lines keep their places.
  const size_t at = text.find("chunks ");
  const size_t end = text.find('\n', at);
  text.replace(at, end - at, "chunks " + index_hash + " " + std::to_string(index_size));
  return Resign(patch, text);
}

TEST(PatchToolChunks, VerifyNamesDamagedChunkObjects) {
  struct Case {
    const char* what;
    // Damages a published patch and returns false if it could not. The index is passed in because
    // the name of the list object is known only from there.
    std::function<bool(const std::string& patch, const ManifestEntry& big, const ChunkIndex& index)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"index missing",
       [](const std::string& p, const ManifestEntry& big, const ChunkIndex&) {
         return unlink((p + "/objects/" + big.chunks_hash).c_str()) == 0;
       },
       "(the chunk index of \"pack/big.pck\") is missing"},
      {"index changed under its name",
       [](const std::string& p, const ManifestEntry& big, const ChunkIndex&) {
         std::string bytes;
         const std::string path = p + "/objects/" + big.chunks_hash;
         // Removing the file before writing it again makes the changed bytes a new file, leaving
         // any other link to the old one untouched.
         if (!GetFile(path, &bytes) || unlink(path.c_str()) != 0) return false;
         // Flips a single bit, so the size still matches the manifest and only the digest can
         // reveal the change.
         bytes[bytes.size() - 1] ^= 1;
         return PutFile(path, bytes);
       },
       "does not hold the bytes the manifest names"},
      {"list missing",
       [](const std::string& p, const ManifestEntry&, const ChunkIndex& index) {
         return unlink((p + "/objects/" + Hex(index.list_digest)).c_str()) == 0;
       },
       "(the chunk list of \"pack/big.pck\") is missing"},
      {"list changed under its name",
       [](const std::string& p, const ManifestEntry&, const ChunkIndex& index) {
         const std::string path = p + "/objects/" + Hex(index.list_digest);
         std::string bytes;
         if (!GetFile(path, &bytes) || unlink(path.c_str()) != 0) return false;
         bytes[50] ^= 1;
         return PutFile(path, bytes);
       },
       "does not hold the list its index names"},
      {"the manifest names the index of other bytes",
       [](const std::string& p, const ManifestEntry&, const ChunkIndex&) {
         // A well-formed index of another random file of the same 3 MiB, stored under its true
         // digest and named by a signed manifest. Digest, size and signature all agree, so only a
         // comparison with big.pck itself finds the fault.
         const std::string other = ChunkIndexBytes(ChunkIndexOf(ChunkListOf(RandomBytes(3 << 20, 2))));
         return PutFile(p + "/objects/" + Sha256Hex(other), other) &&
                RenameIndex(p, Sha256Hex(other), other.size());
       },
       "does not describe the file"},
      {"the manifest names something that is no index",
       [](const std::string& p, const ManifestEntry&, const ChunkIndex&) {
         // The digest and size of these 200 bytes are right too, which leaves parsing as the step
         // that has to fail.
         const std::string junk(200, 'j');
         return PutFile(p + "/objects/" + Sha256Hex(junk), junk) && RenameIndex(p, Sha256Hex(junk), junk.size());
       },
       "is not a chunk index the launcher reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTempDir dir;
    ASSERT_TRUE(Publish(dir, "r1", kBig, ""));
    const ManifestEntry big = *Find(ManifestOf(dir / "r1"), "pack/big.pck");
    std::string index_bytes;
    ChunkIndex index;
    // Read before the damage is done, since some cases delete or change this very object.
    ASSERT_TRUE(GetFile(dir / ("r1/objects/" + big.chunks_hash), &index_bytes) &&
                ParseChunkIndex(index_bytes, &index));
    ASSERT_TRUE(c.damage(dir / "r1", big, index));
    const ToolRun verify = RunPatchTool({"verify", dir / "r1", "--public-key", kTestPublicKeyHex});
    EXPECT_EQ(verify.exit_code, 1);
    EXPECT_NE(verify.out.find(c.message), std::string::npos) << verify.out;
  }
}

// A release costs the disk of what changed: an unchanged large file's list
// and index are the previous release's, linked. A switch links the served
// release's chunk objects into the new one, for players whose cache still
// names the release they started with.
TEST(PatchToolChunks, ReleasesShareUnchangedChunkObjectsAndASwitchCarriesThem) {
  HostTempDir dir;
  ASSERT_TRUE(Publish(dir, "r1", kBig, ""));
  ASSERT_TRUE(Publish(dir, "r2", kBig, "r1"));
  std::string changed = kBig;
  // Overwrites 5000 bytes from offset 1,048,576 and keeps the length, so r3 differs from r2 in
  // content but not in size.
  changed.replace(1 << 20, 5000, RandomBytes(5000, 3));
  ASSERT_TRUE(Publish(dir, "r3", changed, "r2"));

  const ManifestEntry one = *Find(ManifestOf(dir / "r1"), "pack/big.pck");
  const ManifestEntry two = *Find(ManifestOf(dir / "r2"), "pack/big.pck");
  const ManifestEntry three = *Find(ManifestOf(dir / "r3"), "pack/big.pck");
  EXPECT_EQ(two.chunks_hash, one.chunks_hash);
  // Equal hashes would also come from two separate copies; the equal inode is what shows that r2
  // was linked to r1.
  EXPECT_EQ(Inode(dir / ("r2/objects/" + two.chunks_hash)), Inode(dir / ("r1/objects/" + one.chunks_hash)));
  EXPECT_NE(three.chunks_hash, two.chunks_hash);
  // r3 does not hold the old index yet. Without this check, finding it there later would not prove
  // that the switch brought it.
  EXPECT_EQ(Inode(dir / ("r3/objects/" + two.chunks_hash)), 0u);

  ASSERT_EQ(mkdir((dir / "www").c_str(), 0755), 0);
  const std::string link = dir / "www/patch";
  // The first switch makes r2 the served release, so that the second one has chunk objects to
  // carry over into r3.
  for (const char* release : {"r2", "r3"}) {
    const ToolRun run = RunPatchTool({"release", "switch", link, dir / release, "--public-key", kTestPublicKeyHex,
                                      "--release-key", TestReleaseKeyPath()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
  }
  std::string index_bytes;
  ChunkIndex index;
  ASSERT_TRUE(GetFile(dir / ("r2/objects/" + two.chunks_hash), &index_bytes) && ParseChunkIndex(index_bytes, &index));
  EXPECT_EQ(Inode(dir / ("r3/objects/" + two.chunks_hash)), Inode(dir / ("r2/objects/" + two.chunks_hash)));
  EXPECT_EQ(Inode(dir / ("r3/objects/" + Hex(index.list_digest))), Inode(dir / ("r2/objects/" + Hex(index.list_digest))));
  // r3 now holds objects that its own manifest does not name, and verify must still accept it.
  const ToolRun verify = RunPatchTool({"verify", dir / "r3", "--public-key", kTestPublicKeyHex});
  EXPECT_EQ(verify.exit_code, 0) << verify.out;
}

}  // namespace
