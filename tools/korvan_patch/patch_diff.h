#pragma once
// What changes between two published manifests, seen from a player whose
// game folder matches the older one. Plain functions of the two manifests.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "update/manifest.h"

struct DiffEntry {
  std::string path;
  uint64_t old_size = 0;  // changed and no longer listed files
  uint64_t new_size = 0;  // new and changed files
  // A new path that a player already holds under another letter case with
  // the same content: Windows finds it there, so nothing is downloaded.
  std::string same_file_as;
};

struct PatchDiff {
  std::vector<DiffEntry> added;
  std::vector<DiffEntry> changed;
  std::vector<DiffEntry> dropped;  // stay on players' disks: the launcher never deletes files
  size_t unchanged_files = 0;
  uint64_t unchanged_bytes = 0;
  size_t download_files = 0;
  uint64_t download_bytes = 0;  // what an up-to-date player fetches to reach the new patch
};

PatchDiff DiffManifests(const PatchManifest& old_manifest, const PatchManifest& new_manifest);

// The summary as printed by diff and by publish --against.
void PrintPatchDiff(const PatchDiff& diff, const std::string& old_version,
                    const std::string& new_version, std::FILE* out);
