#pragma once
// Closes a POSIX file descriptor on every path out of a scope.
#include <unistd.h>

struct FdHolder {
  int fd = -1;
  FdHolder() = default;
  FdHolder(const FdHolder&) = delete;
  FdHolder& operator=(const FdHolder&) = delete;
  ~FdHolder() {
    if (fd >= 0) close(fd);
  }
};
