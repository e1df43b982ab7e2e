#pragma once
// Owns one C stdio stream and closes it when the scope ends, as ScopedHandle
// does for kernel handles. No platform headers: a stdio stream is the same
// everywhere.
#include <cstdio>

struct ScopedFile {
  std::FILE* file = nullptr;

  ScopedFile() = default;
  explicit ScopedFile(std::FILE* f) : file(f) {}
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  ~ScopedFile() {
    if (file) std::fclose(file);
  }
};
