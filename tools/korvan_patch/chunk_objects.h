#pragma once
// The chunk list and chunk index of every large file (update/chunk_list.h),
// kept as objects/<their SHA-256> beside the files: written by publish,
// carried along by a switch, checked by verify. A launcher fetches the index
// the manifest names, the sections of the list it lacks and then byte ranges
// of the file's own object, so the only disk a release spends on them is the
// two small objects per large file, and none at all for a file that did not
// change (they are linked from the release before, like the file).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "update/chunk_list.h"
#include "update/entry_object.h"
#include "update/manifest.h"

// The name of a file's chunk index, for its manifest line.
struct ChunkIndexName {
  std::string hash;
  uint64_t size = 0;
};

// Puts a file's chunk list and its index into the open objects/ folder:
// hard-linked from previous_objects_fd (the release published against; -1
// for none) when it has them under the same name, else written (flushed by
// the caller's syncfs). *linked counts the objects linked. False with
// *error when one can be neither linked nor written.
bool StoreChunkObjects(int objects_fd, int previous_objects_fd, const ChunkList& list, ChunkIndexName* name,
                       size_t* linked, std::string* error);

// The objects a release's large files need beside the files themselves:
// each chunk index its manifest names and the chunk list that index names.
// read_index gives the bytes of objects/<hash>, an index of `size` bytes
// (from a release folder or a bucket); an index that cannot be read, or is
// not one, names no list here (verify reports it).
using ReadIndexBytes = std::function<bool(const std::string& hash, uint64_t size, std::string* bytes)>;
std::vector<ObjectName> ChunkObjectsOf(const PatchManifest& manifest, const ReadIndexBytes& read_index);

// The same for a release folder, by digest.
std::vector<std::string> ChunkObjectDigests(int patch_fd, const PatchManifest& manifest);

// Reads and checks the chunk index a manifest entry names: objects/<hash>, a
// regular file of exactly the named size and digest that parses. False with
// *problem set otherwise.
bool ReadChunkIndexObject(int patch_fd, const ManifestEntry& entry, ChunkIndex* index, std::string* problem);

// What verify says of a chunked file whose index was read: the index must be
// the one of `list` (the file's bytes cut by the index's rule), and
// objects/<its list's digest> must hold exactly that list.
std::vector<std::string> ChunkObjectProblems(int patch_fd, const ManifestEntry& entry, const ChunkIndex& index,
                                             const ChunkList& list);
