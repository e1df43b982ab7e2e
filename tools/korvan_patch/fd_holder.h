#pragma once
// Closes a POSIX file descriptor, or a folder listing, on every path out of a
// scope.
#include <dirent.h>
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

struct DirHolder {
  DIR* dir = nullptr;
  DirHolder() = default;
  DirHolder(const DirHolder&) = delete;
  DirHolder& operator=(const DirHolder&) = delete;
  ~DirHolder() {
    if (dir != nullptr) closedir(dir);
  }
};
