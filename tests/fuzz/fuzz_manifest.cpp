// The signed manifest. Every entry kept has a lowercase digest and a safe
// path, no two paths collide on Windows, a release key kept is well formed,
// a chunk index it names has a lowercase digest and a size a chunk index can
// have, and the manifest written back out parses to the same record.
#include <string>

#include "fuzz_support.h"
#include "path_checks.h"
#include "update/chunk_list.h"
#include "update/manifest.h"

namespace {

// CR LF after every line but the header: the parser removes one CR per line,
// so a version that itself ends in CR comes back whole.
std::string ManifestText(const PatchManifest& manifest) {
  std::string text = std::string(kManifestHeader) + "\n";
  if (!manifest.version.empty()) text += "version " + manifest.version + "\r\n";
  if (!manifest.release_key.empty())
    text += std::string(kReleaseKeyPrefix) + manifest.release_key + " " +
            std::to_string(manifest.release_key_generation) + "\r\n";
  for (const ManifestEntry& entry : manifest.entries) {
    text += "file " + entry.hash + " " + std::to_string(entry.size) + " " + entry.path + "\r\n";
    if (!entry.chunks_hash.empty())
      text += std::string(kChunksLinePrefix) + entry.chunks_hash + " " + std::to_string(entry.chunks_size) + "\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PatchManifest manifest;
  if (!ParseManifest(FuzzBytes(data, size), &manifest)) return 0;
  FUZZ_CHECK(!manifest.entries.empty());
  FUZZ_CHECK(manifest.release_key.empty() ? manifest.release_key_generation == 0
                                          : IsLowerHexDigest(manifest.release_key) &&
                                                manifest.release_key_generation >= 1 &&
                                                manifest.release_key_generation <= kMaxReleaseKeyGeneration);
  for (const ManifestEntry& entry : manifest.entries) {
    FUZZ_CHECK(IsLowerHexDigest(entry.hash));
    FUZZ_CHECK(IsPathSafeByItsOwnRules(entry.path));
    FUZZ_CHECK(entry.chunks_hash.empty() ? entry.chunks_size == 0
                                         : IsLowerHexDigest(entry.chunks_hash) && entry.chunks_size >= 1 &&
                                               entry.chunks_size <= kChunkIndexCapBytes);
  }
  std::vector<std::string> paths;
  for (const ManifestEntry& entry : manifest.entries) paths.push_back(entry.path);
  FUZZ_CHECK(!PathsCollideByBruteForce(paths));

  PatchManifest again;
  FUZZ_CHECK(ParseManifest(ManifestText(manifest), &again));
  FUZZ_CHECK(again.version == manifest.version);
  FUZZ_CHECK(again.release_key == manifest.release_key);
  FUZZ_CHECK(again.release_key_generation == manifest.release_key_generation);
  FUZZ_CHECK(again.entries.size() == manifest.entries.size());
  for (size_t i = 0; i < again.entries.size(); ++i) {
    FUZZ_CHECK(again.entries[i].hash == manifest.entries[i].hash);
    FUZZ_CHECK(again.entries[i].size == manifest.entries[i].size);
    FUZZ_CHECK(again.entries[i].path == manifest.entries[i].path);
    FUZZ_CHECK(again.entries[i].chunks_hash == manifest.entries[i].chunks_hash);
    FUZZ_CHECK(again.entries[i].chunks_size == manifest.entries[i].chunks_size);
  }
  return 0;
}
