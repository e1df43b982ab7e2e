#pragma once
// The hidden working folders that publish and prune leave beside the
// releases when they are killed: publish's staging folders, the old patch a
// publish --replace was removing, a release prune was removing. Each is held
// by the command working in it (folder_locks.h); one nobody holds is a
// leftover that release list shows and release prune removes.
#include <cstdint>
#include <string>
#include <vector>

struct LeftoverFolder {
  std::string name;        // as in the folder, e.g. ".2027.01.15-001.staging-a1B2c3"
  const char* made_by;     // "publish", "publish --replace" or "prune"
  bool in_use = false;     // held by a command that still runs
  long long modified = 0;  // seconds since 1970
  uint64_t bytes = 0;      // sizes of the regular files inside
};

// The working folders directly inside folder, by name.
std::vector<LeftoverFolder> FindLeftoverFolders(const std::string& folder);

// Removes the leftover if nobody holds it (checked again, and held while it
// is removed). False with *error when it is in use or cannot be removed.
bool RemoveLeftoverFolder(const std::string& folder, const LeftoverFolder& leftover,
                          std::string* error);
