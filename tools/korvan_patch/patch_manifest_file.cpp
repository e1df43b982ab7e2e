#include "patch_manifest_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fd_holder.h"
#include "tool_output.h"
#include "update/patch_limits.h"

bool ReadPatchManifest(const std::string& patch_dir, PatchManifest* manifest, std::string* error) {
  *manifest = PatchManifest();
  const std::string path = patch_dir + "/manifest.txt";
  FdHolder file;
  file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (file.fd < 0 || fstat(file.fd, &info) != 0) {
    *error = Quoted(path) + " cannot be opened: " + ErrnoText(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > kManifestCapBytes) {
    *error = Quoted(path) + " is not a regular file within the launcher's " +
             std::to_string(kManifestCapBytes / 1048576) + " MiB limit";
    return false;
  }
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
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
  if (stat((patch_dir + "/manifest.txt").c_str(), &info) == 0) return info.st_mtime;
  if (stat(patch_dir.c_str(), &info) == 0) return info.st_mtime;
  return 0;
}
