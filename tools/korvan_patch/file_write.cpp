/*
 * Creates a small file with O_EXCL, so an existing name is refused, and removes it again if
 * writing fails.
 */
#include "file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int CreateWithBytes(int folder_fd, const char* name, const std::string& bytes) {
  const int fd = openat(folder_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // close and unlinkat may overwrite errno, so the write's error is saved first.
      const int error = written < 0 ? errno : EIO;
      close(fd);
      unlinkat(folder_fd, name, 0);
      errno = error;
      return -1;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return fd;
}
