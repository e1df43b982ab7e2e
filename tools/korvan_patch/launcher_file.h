#pragma once
// Reading the build record out of a launcher executable on disk, for
// launcher-info and for the launcher checks of publish and verify.
#include <cstdint>
#include <string>

#include "core/build_record.h"

// A launcher is a few MiB; anything far beyond that is not one of ours, and
// is not read into memory to find out.
inline constexpr uint64_t kMaxLauncherFileBytes = 256u << 20;

struct LauncherFile {
  BuildRecord record;
  std::string sha256_hex;  // of the bytes the record was read from
};

// Reads the open file to its end and finds its record. false with *problem
// set (a phrase to follow the file's name: "carries no build record ...")
// when the file cannot be read, is too large, or has no valid record.
bool ReadLauncherFile(int fd, LauncherFile* out, std::string* problem);
