/*
 * Stores, reads back and checks the two small objects that describe how a large file is cut into
 * chunks. They form a chain of digests: the manifest entry names the index, and the index carries
 * the digest of the list. Storing therefore builds the list bytes first and the index from them,
 * while reading goes the other way and trusts nothing until size, digest and format agree. Files
 * are reached through open folder descriptors.
 */
#include "chunk_objects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fd_holder.h"
#include "file_open.h"
#include "file_write.h"
#include "tool_output.h"
#include "update/content_hash.h"
#include "update/entry_object.h"

namespace {

std::string Hex(const ChunkDigest& digest) { return ToHex(digest.data(), digest.size()); }

bool WriteObject(int objects_fd, const std::string& name, const std::string& bytes, std::string* error) {
  FdHolder file;
  file.fd = CreateWithBytes(objects_fd, name.c_str(), bytes);
  if (file.fd >= 0 || errno == EEXIST) return true;  // the same name is the same bytes
  *error = "cannot write objects/" + name + ": " + ErrnoText(errno);
  return false;
}

// Reads a file below folder_fd whole when it is a regular file of at most `cap` bytes.
bool ReadSmallFile(int folder_fd, const std::string& path, uint64_t cap, std::string* bytes, std::string* problem) {
  FdHolder file;
  file.fd = OpenRegularBeneath(folder_fd, path, problem);
  if (file.fd < 0) return false;
  struct stat info;
  if (fstat(file.fd, &info) != 0 || static_cast<uint64_t>(info.st_size) > cap) {
    *problem = "is larger than the launcher reads";
    return false;
  }
  // The size seen by fstat fixes how much is read; bytes added to the file later are ignored.
  bytes->assign(static_cast<size_t>(info.st_size), '\0');
  size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t n = read(file.fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 means the file became shorter than fstat said. That sets no errno, so EIO stands
    // in for it.
    if (n <= 0) {
      *problem = "cannot be read: " + ErrnoText(n < 0 ? errno : EIO);
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

// A link of the previous release's object when it has one by this name;
// false (and nothing left behind) when it has none.
bool LinkPreviousObject(int previous_objects_fd, int objects_fd, const std::string& name) {
  if (previous_objects_fd < 0) return false;
  struct stat info;
  // The link itself is examined, not its target, so a symlink or folder under this name is refused
  // and the object gets written instead.
  if (fstatat(previous_objects_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
    return false;
  // A name already in the new folder counts as linked; the caller compares the bytes in either
  // case. Other failures, such as a folder on another file system, lead to a fresh write.
  return linkat(previous_objects_fd, name.c_str(), objects_fd, name.c_str(), 0) == 0 || errno == EEXIST;
}

}  // namespace

// *linked is only added to, never reset, so a caller can sum it over many files.
bool StoreChunkObjects(int objects_fd, int previous_objects_fd, const ChunkList& list, ChunkIndexName* name,
                       size_t* linked, std::string* error) {
  const std::string list_bytes = ChunkListBytes(list);
  const ChunkIndex index = ChunkIndexOf(list);
  const std::string index_bytes = ChunkIndexBytes(index);
  name->hash = Sha256Hex(index_bytes);
  name->size = index_bytes.size();
  const std::pair<std::string, const std::string*> objects[] = {{Hex(index.list_digest), &list_bytes},
                                                                {name->hash, &index_bytes}};
  for (const auto& [hash, bytes] : objects) {
    // A name is a digest, so the previous release should hold these very
    // bytes under it; what was linked is read back all the same.
    if (LinkPreviousObject(previous_objects_fd, objects_fd, hash)) {
      std::string held;
      std::string ignored;
      // The expected length is the cap, so a longer file is turned down before it is read.
      if (ReadSmallFile(objects_fd, hash, bytes->size(), &held, &ignored) && held == *bytes) {
        *linked += 1;
        continue;
      }
      // Must go before the write, since WriteObject takes an existing name as success and would
      // leave the wrong bytes in place. Only the new folder's name is removed; the previous
      // release keeps its own.
      unlinkat(objects_fd, hash.c_str(), 0);  // not what its name says: written afresh
    }
    if (!WriteObject(objects_fd, hash, *bytes, error)) return false;
  }
  return true;
}

bool ReadChunkIndexObject(int patch_fd, const ManifestEntry& entry, ChunkIndex* index, std::string* problem) {
  std::string bytes;
  std::string why;
  // Read up to the general cap, not the size the manifest gives, so that an index of the wrong
  // length can be reported with its real size and digest.
  if (!ReadSmallFile(patch_fd, ObjectPath(entry.chunks_hash), kChunkIndexCapBytes, &bytes, &why)) {
    *problem = ObjectPath(entry.chunks_hash) + " (the chunk index of " + Quoted(entry.path) + ") " + why;
    return false;
  }
  if (bytes.size() != entry.chunks_size || Sha256Hex(bytes) != entry.chunks_hash) {
    *problem = ObjectPath(entry.chunks_hash) + " (the chunk index of " + Quoted(entry.path) +
               ") does not hold the bytes the manifest names (" + std::to_string(bytes.size()) + " bytes, SHA-256 " +
               Sha256Hex(bytes) + ")";
    return false;
  }
  if (!ParseChunkIndex(bytes, index)) {
    *problem = ObjectPath(entry.chunks_hash) + " (the chunk index of " + Quoted(entry.path) +
               ") is not a chunk index the launcher reads";
    return false;
  }
  return true;
}

std::vector<std::string> ChunkObjectProblems(int patch_fd, const ManifestEntry& entry, const ChunkIndex& index,
                                             const ChunkList& list) {
  std::vector<std::string> problems;
  const std::string shown = "the chunk index of " + Quoted(entry.path);
  // Nothing more is checked after a mismatch: the list's name comes from this index, so a wrong
  // index would lead to the wrong object.
  if (!(ChunkIndexOf(list) == index)) {
    problems.push_back(ObjectPath(entry.chunks_hash) + " (" + shown +
                       ") does not describe the file: its chunks are not the file's bytes cut by its rule");
    return problems;
  }
  std::string bytes;
  std::string why;
  const std::string list_name = Hex(index.list_digest);
  if (!ReadSmallFile(patch_fd, ObjectPath(list_name), kChunkListCapBytes, &bytes, &why)) {
    problems.push_back(ObjectPath(list_name) + " (the chunk list of " + Quoted(entry.path) + ") " + why);
  } else if (bytes != ChunkListBytes(list)) {
    problems.push_back(ObjectPath(list_name) + " (the chunk list of " + Quoted(entry.path) +
                       ") does not hold the list its index names");
  }
  return problems;
}

std::vector<ObjectName> ChunkObjectsOf(const PatchManifest& manifest, const ReadIndexBytes& read_index) {
  std::vector<ObjectName> objects;
  for (const ManifestEntry& entry : manifest.entries) {
    if (entry.chunks_hash.empty()) continue;
    // Added before the index is read, so the index is named even when its list cannot be. Entries
    // with the same index repeat the name; duplicates are not removed.
    objects.push_back({entry.chunks_hash, entry.chunks_size});
    std::string bytes;
    ChunkIndex index;
    if (!read_index(entry.chunks_hash, entry.chunks_size, &bytes) || bytes.size() != entry.chunks_size ||
        Sha256Hex(bytes) != entry.chunks_hash || !ParseChunkIndex(bytes, &index))
      continue;
    // The list's size is worked out from the chunk count, as the offset just past its last entry,
    // so the list itself is never read.
    objects.push_back({Hex(index.list_digest), ChunkEntriesOffset(index.chunk_count)});
  }
  return objects;
}

std::vector<std::string> ChunkObjectDigests(int patch_fd, const PatchManifest& manifest) {
  std::vector<std::string> digests;
  const auto read = [patch_fd](const std::string& hash, uint64_t size, std::string* bytes) {
    std::string ignored;
    // Here size is only an upper limit; ChunkObjectsOf turns down a shorter file by its own size
    // check.
    return ReadSmallFile(patch_fd, ObjectPath(hash), size, bytes, &ignored);
  };
  for (const ObjectName& name : ChunkObjectsOf(manifest, read)) digests.push_back(name.hash);
  return digests;
}
