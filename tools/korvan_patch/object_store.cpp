#include "object_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fd_holder.h"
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

bool WriteNew(int folder_fd, const char* name, const std::string& text, std::string* error) {
  FdHolder file;
  file.fd = openat(folder_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  size_t done = 0;
  while (file.fd >= 0 && done < text.size()) {
    const ssize_t n = write(file.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    done += static_cast<size_t>(n);
  }
  if (file.fd < 0 || done < text.size() || fsync(file.fd) != 0) {
    *error = std::string("cannot write ") + name + ": " + ErrnoText(errno);
    return false;
  }
  return true;
}

}  // namespace

bool WriteObjectLayout(int patch_fd, const std::vector<ManifestEntry>& entries,
                       const std::string& manifest, const std::string& signature,
                       std::string* error) {
  const std::string objects(kObjectsFolder);
  if (mkdirat(patch_fd, objects.c_str(), 0755) != 0) {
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
  for (const ManifestEntry& entry : entries) {
    if (!LinkObject(files_fd.fd, entry.path, objects_fd.fd, entry.hash, error)) return false;
  }
  PatchEntry named;
  named.manifest = {Sha256Hex(manifest), manifest.size()};
  named.signature = {Sha256Hex(signature), signature.size()};
  if (!LinkObject(patch_fd, "manifest.txt", objects_fd.fd, named.manifest.hash, error) ||
      !LinkObject(patch_fd, "manifest.sig", objects_fd.fd, named.signature.hash, error))
    return false;
  if (fsync(objects_fd.fd) != 0) {
    *error = "cannot flush folder objects to disk: " + ErrnoText(errno);
    return false;
  }
  return WriteNew(patch_fd, std::string(kEntryFileName).c_str(), EntryObjectText(named), error);
}

void IndexPreviousRelease(const PatchManifest& manifest, PreviousRelease* previous) {
  for (const ManifestEntry& entry : manifest.entries) {
    previous->by_digest.emplace(entry.hash, entry.path);
    previous->sizes[entry.size] += 1;
  }
}

bool LinkFromPrevious(PreviousRelease* previous, const std::string& expected_hex, uint64_t size,
                      int files_fd, const std::string& path, BlockBuffer* buffer,
                      FileDigest* digest) {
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
  if (linked.fd >= 0 && fstat(linked.fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) == size &&
      DigestFile(linked.fd, -1, buffer, nullptr, digest, &error) && digest->size == size &&
      digest->sha256_hex == expected_hex)
    return true;
  unlinkat(files_fd, path.c_str(), 0);
  return false;
}
