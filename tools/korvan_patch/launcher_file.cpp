/*
 * Loads a launcher through an already open descriptor, within a size cap, takes the build record
 * out of its bytes and hashes those same bytes, so that record and digest describe one reading of
 * the file.
 */
#include "launcher_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tool_output.h"
#include "update/content_hash.h"

bool ReadLauncherFile(int fd, LauncherFile* out, std::string* problem) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *problem = "cannot be examined: " + ErrnoText(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *problem = "is not a regular file";
    return false;
  }
  if (static_cast<uint64_t>(info.st_size) > kMaxLauncherFileBytes) {
    *problem = "is " + ByteCountText(static_cast<unsigned long long>(info.st_size)) +
               ", far larger than a launcher; it carries no build record this tool reads";
    return false;
  }
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  for (;;) {
    // The extra room is also what lets the loop end: with a full buffer the requested count would
    // be 0, and a result of 0 could not be told from the end of the file.
    if (done == bytes.size()) bytes.resize(done + 4096);  // it may have grown
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *problem = "cannot be read: " + ErrnoText(errno);
      return false;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
    if (done > kMaxLauncherFileBytes) {
      *problem = "grew past " + ByteCountText(kMaxLauncherFileBytes) + " while being read";
      return false;
    }
  }
  bytes.resize(done);
  *problem = FindBuildRecord(bytes, &out->record);
  if (!problem->empty()) return false;
  out->sha256_hex = Sha256Hex(bytes);
  return true;
}
