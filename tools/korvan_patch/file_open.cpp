/*
 * Opens files below a folder descriptor in three steps: OpenRegularBeneath examines the name
 * without following it, OpenBeneath opens it with the kernel refusing links and escapes, and fstat
 * confirms that the descriptor is the file examined. Failures become text that continues a
 * sentence begun with the file's name.
 */
#include "file_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "tool_output.h"

namespace {

// Without O_NONBLOCK, opening a named pipe for reading would wait for a writer; O_NOCTTY keeps a
// terminal from becoming the process's controlling one.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

}  // namespace

int OpenBeneath(int root_fd, const std::string& relative_path) {
  open_how how;
  // openat2 answers EINVAL to a stray nonzero mode here, so every field is cleared first.
  std::memset(&how, 0, sizeof how);
  how.flags = kReadFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = syscall(SYS_openat2, root_fd, relative_path.c_str(), &how, sizeof how);
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  // Kernels before 5.6: the walks refuse every link they see, and only the
  // last component can still be checked here.
  return openat(root_fd, relative_path.c_str(), kReadFlags);
}

const char* FileKindText(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

std::string EntryKindText(int folder_fd, const std::string& name, mode_t mode) {
  if (!S_ISLNK(mode)) return FileKindText(mode);
  char target[PATH_MAX];
  // readlinkat adds no terminating zero, so the returned length marks the end of the target.
  const ssize_t length = readlinkat(folder_fd, name.c_str(), target, sizeof target - 1);
  if (length < 0) return "a symbolic link";
  return "a symbolic link to " + Quoted(std::string(target, static_cast<size_t>(length)));
}

int OpenRegularBeneath(int root_fd, const std::string& relative_path, std::string* problem) {
  struct stat before;
  if (fstatat(root_fd, relative_path.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
    *problem = errno == ENOENT ? std::string("is missing") : "cannot be examined: " + ErrnoText(errno);
    return -1;
  }
  if (S_ISLNK(before.st_mode)) {
    *problem = "is " + EntryKindText(root_fd, relative_path, before.st_mode) +
               ", which is not followed (put the file itself there)";
    return -1;
  }
  if (!S_ISREG(before.st_mode)) {
    *problem = std::string("is not a regular file: it is ") + FileKindText(before.st_mode);
    return -1;
  }
  const int fd = OpenBeneath(root_fd, relative_path);
  if (fd < 0) {
    *problem = errno == ELOOP    ? std::string("lies in a folder that is a symbolic link")
               : errno == EXDEV ? std::string("lies outside the folder")
                                : "cannot be opened: " + ErrnoText(errno);
    return -1;
  }
  struct stat after;
  // Inode and device together identify a file, so one swapped in between the two looks is refused.
  if (fstat(fd, &after) != 0 || !S_ISREG(after.st_mode) || after.st_ino != before.st_ino ||
      after.st_dev != before.st_dev) {
    close(fd);
    *problem = "changed while it was being opened";
    return -1;
  }
  return fd;
}
