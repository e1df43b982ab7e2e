/*
 * Loads manifest.txt from a patch folder into a PatchManifest and dates a patch by its file times.
 * ReadPatchManifest opens the folder first and the manifest relative to it, checks the size, reads
 * the text and parses it; on failure the caller gets an empty manifest and a message.
 */
#include "patch_manifest_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fd_holder.h"
#include "file_open.h"
#include "tool_output.h"
#include "update/patch_limits.h"

bool ReadPatchManifest(const std::string& patch_dir, PatchManifest* manifest, std::string* error) {
  *manifest = PatchManifest();
  const std::string path = patch_dir + "/manifest.txt";
  // The folder may be the served link; nothing inside it is followed.
  FdHolder folder;
  folder.fd = open(patch_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (folder.fd < 0) {
    *error = Quoted(patch_dir) + " cannot be opened as a folder: " + ErrnoText(errno);
    return false;
  }
  FdHolder file;
  std::string problem;
  file.fd = OpenRegularBeneath(folder.fd, "manifest.txt", &problem);
  struct stat info;
  if (file.fd < 0) {
    *error = Quoted(path) + " " + problem;
    return false;
  }
  // The size is checked before it sets the buffer's length, so an oversized file costs no memory.
  if (fstat(file.fd, &info) != 0 || static_cast<uint64_t>(info.st_size) > kManifestCapBytes) {
    *error = Quoted(path) + " is not a regular file within the launcher's " +
             std::to_string(kManifestCapBytes / 1048576) + " MiB limit";
    return false;
  }
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  // read may deliver less than asked, so it repeats until the size seen by fstat is reached; a 0
  // before that means the file shrank, and bytes appended later are not read.
  while (done < text.size()) {
    const ssize_t got = read(file.fd, text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      *error = Quoted(path) + " cannot be read: " +
               (got < 0 ? ErrnoText(errno) : std::string("it shrank while being read"));
      return false;
    }
    done += static_cast<size_t>(got);
  }
  if (!ParseManifest(text, manifest)) {
    *manifest = PatchManifest();
    *error =
        Quoted(path) + " is not a manifest the launcher accepts (korvan-patch verify says why)";
    return false;
  }
  return true;
}

long long PatchPublishTime(const std::string& patch_dir) {
  struct stat info;
  // Falls back to the folder's own time without a manifest, and to 0 when neither can be examined.
  if (stat((patch_dir + "/manifest.txt").c_str(), &info) == 0) return info.st_mtime;
  if (stat(patch_dir.c_str(), &info) == 0) return info.st_mtime;
  return 0;
}
