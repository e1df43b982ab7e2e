/*
 * Builds, checks and carries over the objects folder of a patch, whose files are hard links named
 * by the SHA-256 of their content. LinkObjectLayout adds those names to a patch and returns the
 * entry text that points to manifest and signature; ObjectLayoutProblems reads such an entry back
 * and compares objects with plain files. LinkFromPrevious shares unchanged files with the release
 * indexed by IndexPreviousRelease, and CarryServedObjects links the served release's objects into
 * a target release. Linked names share one set of bytes, so changing a file in place changes it in
 * every release that links it.
 */
#include "object_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "chunk_objects.h"
#include "fd_holder.h"
#include "patch_manifest_file.h"
#include "tool_output.h"
#include "update/content_hash.h"
#include "update/entry_object.h"

namespace {

// A link that already exists is the same object: the name is its digest.
bool LinkObject(int from_fd, const std::string& from, int objects_fd, const std::string& hash,
                std::string* error) {
  if (linkat(from_fd, from.c_str(), objects_fd, hash.c_str(), 0) == 0 || errno == EEXIST) return true;
  *error = "cannot link " + Quoted(from) + " as objects/" + hash + ": " + ErrnoText(errno);
  return false;
}

}  // namespace

// Expects files/, manifest.txt and manifest.sig to stand under patch_fd already. The last two must
// hold exactly the bytes of manifest and signature, since their object names are computed from
// these strings and not from the disk. The entry text is only handed back; writing it is left to
// the caller.
bool LinkObjectLayout(int patch_fd, const std::vector<ManifestEntry>& entries,
                      const std::string& manifest, const std::string& signature,
                      std::string* entry_text, std::string* error) {
  const std::string objects(kObjectsFolder);
  if (mkdirat(patch_fd, objects.c_str(), 0755) != 0 && errno != EEXIST) {
    *error = "cannot create folder objects: " + ErrnoText(errno);
    return false;
  }
  FdHolder objects_fd;
  objects_fd.fd = openat(patch_fd, objects.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FdHolder files_fd;
  files_fd.fd = openat(patch_fd, "files", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (objects_fd.fd < 0 || files_fd.fd < 0) {
    *error = "cannot open folders objects and files: " + ErrnoText(errno);
    return false;
  }
  // Two files with the same content have the same digest; the second link meets EEXIST and counts
  // as done, so one object serves both.
  for (const ManifestEntry& entry : entries) {
    if (!LinkObject(files_fd.fd, entry.path, objects_fd.fd, entry.hash, error)) return false;
  }
  PatchEntry named;
  named.manifest = {Sha256Hex(manifest), manifest.size()};
  named.signature = {Sha256Hex(signature), signature.size()};
  if (!LinkObject(patch_fd, "manifest.txt", objects_fd.fd, named.manifest.hash, error) ||
      !LinkObject(patch_fd, "manifest.sig", objects_fd.fd, named.signature.hash, error))
    return false;
  // Flushes the new names before the entry text is given out, so that an entry written afterwards
  // does not point to names a crash could still lose.
  if (fsync(objects_fd.fd) != 0) {
    *error = "cannot flush folder objects to disk: " + ErrnoText(errno);
    return false;
  }
  *entry_text = EntryObjectText(named);
  return true;
}

// Prepares the lookups for a search by content: by_digest leads from a digest to a path, and sizes
// counts the files of each size, so three files of 10 bytes add 3 to sizes[10].
void IndexPreviousRelease(const PatchManifest& manifest, PreviousRelease* previous) {
  for (const ManifestEntry& entry : manifest.entries) {
    previous->by_digest.emplace(entry.hash, entry.path);
    previous->sizes[entry.size] += 1;
  }
}

// Tries to make path a hard link to the previous release's file with the digest expected_hex.
// False is not an error: the caller then has to get the bytes another way. digest and chunks may
// be relied on only after true.
bool LinkFromPrevious(PreviousRelease* previous, const std::string& expected_hex, uint64_t size,
                      int files_fd, const std::string& path, BlockBuffer* buffer,
                      FileDigest* digest, ChunkList* chunks) {
  if (previous->root_fd < 0 || previous->links_refused) return false;
  const auto found = previous->by_digest.find(expected_hex);
  if (found == previous->by_digest.end()) return false;
  const std::string from = "files/" + found->second;
  if (linkat(previous->root_fd, from.c_str(), files_fd, path.c_str(), 0) != 0) {
    // Another file system, or hard links refused: nothing to share.
    if (errno == EXDEV || errno == EPERM || errno == EMLINK) previous->links_refused = true;
    return false;
  }
  // The previous release's file must hold exactly these bytes, and be a
  // regular file, not a link that was linked: read back what now stands here.
  FdHolder linked;
  linked.fd = openat(files_fd, path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  std::string error;
  // The cheap checks come first, so a file of the wrong kind or size is turned down without being
  // read. The size is compared again after hashing, because the file could change between fstat
  // and the read.
  if (linked.fd >= 0 && fstat(linked.fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) == size &&
      DigestFile(linked.fd, -1, buffer, nullptr, digest, &error, chunks) && digest->size == size &&
      digest->sha256_hex == expected_hex)
    return true;
  // The rejected link has to go: it is the same file as in the previous release, so writing new
  // content through this name would alter that release too.
  unlinkat(files_fd, path.c_str(), 0);
  return false;
}

namespace {

// A missing entry file is kept apart from an unreadable one because a patch without it is a valid
// plain patch, while the other failures are reported as problems.
enum class EntryFile { kMissing, kUnreadable, kNotAnEntry, kRead };

EntryFile ReadEntryFile(int patch_fd, PatchEntry* entry) {
  FdHolder fd;
  // O_NONBLOCK keeps the open from waiting for a writer if a FIFO stands under this name; the
  // S_ISREG test then turns it away.
  fd.fd = openat(patch_fd, std::string(kEntryFileName).c_str(),
                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd.fd < 0 && errno == ENOENT) return EntryFile::kMissing;
  struct stat info;
  if (fd.fd < 0 || fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) return EntryFile::kUnreadable;
  // One byte more than the cap, so an oversized file arrives with a length above the cap and is
  // not mistaken for a shorter text that ends there.
  std::string text(kEntryCapBytes + 1, '\0');
  const ssize_t got = read(fd.fd, text.data(), text.size());
  if (got < 0) return EntryFile::kUnreadable;
  text.resize(static_cast<size_t>(got));
  return ParseEntryObject(text, entry) ? EntryFile::kRead : EntryFile::kNotAnEntry;
}

// One object against the plain file it stands for.
void CheckObject(int patch_fd, const std::string& plain, const std::string& hash, uint64_t size,
                 BlockBuffer* buffer, std::vector<std::string>* problems) {
  const std::string name = ObjectPath(hash);
  FdHolder object;
  object.fd = openat(patch_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat info;
  if (object.fd < 0) {
    problems->push_back(name + " (" + Quoted(plain) + ")" +
                        (errno == ENOENT ? std::string(" is missing")
                                         : " cannot be opened: " + ErrnoText(errno)));
    return;
  }
  if (fstat(object.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problems->push_back(name + " (" + Quoted(plain) + ") is not a regular file");
    return;
  }
  struct stat plain_info;
  // Device and inode together identify a file, so objects that are still hard links cost no second
  // hashing. This also means that a match says nothing about the content: the plain file needs a
  // check of its own.
  if (fstatat(patch_fd, plain.c_str(), &plain_info, AT_SYMLINK_NOFOLLOW) == 0 &&
      plain_info.st_dev == info.st_dev && plain_info.st_ino == info.st_ino)
    return;  // one file under two names: checked under its plain name
  FileDigest digest;
  std::string error;
  if (!DigestFile(object.fd, -1, buffer, nullptr, &digest, &error)) {
    problems->push_back(name + ": " + error);
  } else if (digest.size != size || digest.sha256_hex != hash) {
    problems->push_back(name + " does not hold the bytes of " + Quoted(plain) + " (" +
                        std::to_string(digest.size) + " bytes, SHA-256 " + digest.sha256_hex + ")");
  }
}

}  // namespace

// Without a readable entry there is nothing to compare, so the first three outcomes return at
// once. After that all differences are collected, so one run reports every damaged object it
// finds.
std::vector<std::string> ObjectLayoutProblems(int patch_fd, const PatchManifest& manifest,
                                              const std::string& manifest_text,
                                              const std::string& signature, BlockBuffer* buffer) {
  std::vector<std::string> problems;
  const std::string entry_name(kEntryFileName);
  PatchEntry entry;
  switch (ReadEntryFile(patch_fd, &entry)) {
    case EntryFile::kMissing:
      return problems;  // a plain patch
    case EntryFile::kUnreadable:
      problems.push_back(entry_name + " is not a regular file that can be read");
      return problems;
    case EntryFile::kNotAnEntry:
      problems.push_back(entry_name + " is not an entry object (\"" + std::string(kEntryHeader) +
                         "\", then the manifest and signature lines); launchers fall back to "
                         "manifest.txt");
      return problems;
    case EntryFile::kRead:
      break;
  }
  if (entry.manifest.hash != Sha256Hex(manifest_text) || entry.manifest.size != manifest_text.size())
    problems.push_back(entry_name + " names another manifest than manifest.txt");
  if (entry.signature.hash != Sha256Hex(signature) || entry.signature.size != signature.size())
    problems.push_back(entry_name + " names another signature than manifest.sig");
  // The expected digest comes from the entry, not from manifest_text. If the entry names another
  // manifest, this looks at the object a launcher following the entry would ask for.
  CheckObject(patch_fd, "manifest.txt", entry.manifest.hash, entry.manifest.size, buffer, &problems);
  CheckObject(patch_fd, "manifest.sig", entry.signature.hash, entry.signature.size, buffer,
              &problems);
  for (const ManifestEntry& listed : manifest.entries)
    CheckObject(patch_fd, "files/" + listed.path, listed.hash, listed.size, buffer, &problems);
  return problems;
}


// Links the objects named by the served release into the target's objects folder, so that they can
// still be found there once the target is served. The list comes from the served manifest and not
// from its folder, so objects that were themselves carried in from an earlier release, and that it
// does not name, are not passed on.
bool CarryServedObjects(const std::string& served_real, const std::string& target_real,
                        size_t* linked, std::string* error) {
  *linked = 0;
  FdHolder served;
  served.fd = open(served_real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FdHolder target;
  target.fd = open(target_real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  PatchEntry served_entry;
  PatchEntry target_entry;
  // Without a readable entry on both sides there are no two object layouts to join, which counts
  // as success with nothing linked.
  if (served.fd < 0 || target.fd < 0 || ReadEntryFile(served.fd, &served_entry) != EntryFile::kRead ||
      ReadEntryFile(target.fd, &target_entry) != EntryFile::kRead)
    return true;
  PatchManifest manifest;
  std::string ignored;
  if (!ReadPatchManifest(served_real, &manifest, &ignored)) return true;
  // A digest may be listed more than once; the second time, the object is already in the target
  // and is skipped. If the served release needs A, B and C and the target has B, *linked ends at
  // 2.
  std::vector<std::string> wanted = {served_entry.manifest.hash, served_entry.signature.hash};
  for (const ManifestEntry& entry : manifest.entries) wanted.push_back(entry.hash);
  for (const std::string& hash : ChunkObjectDigests(served.fd, manifest)) wanted.push_back(hash);
  const std::string objects(kObjectsFolder);
  FdHolder from;
  from.fd = openat(served.fd, objects.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  FdHolder to;
  to.fd = openat(target.fd, objects.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (from.fd < 0 || to.fd < 0) {
    *error = "cannot open the objects folders of both releases: " + ErrnoText(errno);
    return false;
  }
  for (const std::string& hash : wanted) {
    struct stat info;
    if (fstatat(to.fd, hash.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (fstatat(from.fd, hash.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;  // verify reported it when that release was switched to
    // EEXIST can still occur when the name appears after the check above, and is harmless because
    // the name stands for the content. Any other failure, such as two different file systems, ends
    // the call; links made so far stay, and a repeated call skips them.
    if (linkat(from.fd, hash.c_str(), to.fd, hash.c_str(), 0) != 0 && errno != EEXIST) {
      *error = "cannot link objects/" + hash + " into " + Quoted(target_real) + ": " + ErrnoText(errno);
      return false;
    }
    *linked += 1;
  }
  // Makes the added names durable before success is reported, so a caller that switches releases
  // afterwards can count on them after a crash.
  if (fsync(to.fd) != 0) {
    *error = "cannot flush " + Quoted(target_real + "/objects") + " to disk: " + ErrnoText(errno);
    return false;
  }
  return true;
}
