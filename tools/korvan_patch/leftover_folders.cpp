/*
 * Finds the hidden working folders left beside the releases, measures them and removes them on
 * request. A folder is recognised by its name, through the kWorkingFolders table, and FolderIsHeld
 * then tells whether a running command still uses it. The list is a snapshot whose in_use may be
 * out of date by the time of a removal, so RemoveLeftoverFolder ignores that value and asks again.
 */
#include "leftover_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "folder_locks.h"
#include "patch_folder.h"
#include "tool_output.h"

namespace {

// ".NAME" + marker + the six characters mkdtemp fills in.
const struct {
  const char* marker;
  const char* made_by;
} kWorkingFolders[] = {
    {".staging-", "publish"},
    {".old-", "publish --replace"},
    {".pruning-", "prune"},
};

const char* MadeBy(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return nullptr;
  for (const auto& kind : kWorkingFolders) {
    const size_t length = std::strlen(kind.marker);
    const size_t at = name.rfind(kind.marker);
    // Exactly six characters must follow the marker, and at >= 2 leaves at least one character of
    // NAME after the dot. In .2027.01.15-001.staging-a1B2c3 the marker starts at 15 and is 9 long,
    // and 15 + 9 + 6 is the full length of 30.
    if (at != std::string::npos && at >= 2 && at + length + 6 == name.size()) return kind.made_by;
  }
  return nullptr;
}

// Sizes of the regular files below an open folder (which this call closes),
// without following links.
uint64_t TreeBytes(int fd) {
  // fdopendir takes over the descriptor, so closedir closes it further down; only when fdopendir
  // fails does fd have to be closed by hand.
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return 0;
  }
  uint64_t total = 0;
  while (const dirent* item = readdir(dir)) {
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    struct stat info;
    if (fstatat(dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode)) total += static_cast<uint64_t>(info.st_size);
    if (!S_ISDIR(info.st_mode)) continue;
    const int child =
        openat(dirfd(dir), item->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child >= 0) total += TreeBytes(child);
  }
  closedir(dir);
  return total;
}

}  // namespace

std::vector<LeftoverFolder> FindLeftoverFolders(const std::string& folder) {
  std::vector<LeftoverFolder> found;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* item = readdir(dir)) {
    const char* made_by = MadeBy(item->d_name);
    if (made_by == nullptr) continue;
    struct stat info;
    if (fstatat(dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode)) {
      continue;
    }
    LeftoverFolder leftover;
    leftover.name = item->d_name;
    leftover.made_by = made_by;
    leftover.modified = info.st_mtime;
    FolderLock probe;
    leftover.in_use = FolderIsHeld(folder, folder + "/" + leftover.name, &probe);
    const int fd =
        openat(dirfd(dir), item->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder that cannot be opened is still listed, with bytes left at 0.
    if (fd >= 0) leftover.bytes = TreeBytes(fd);
    found.push_back(leftover);
  }
  closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const LeftoverFolder& a, const LeftoverFolder& b) { return a.name < b.name; });
  return found;
}

bool RemoveLeftoverFolder(const std::string& folder, const LeftoverFolder& leftover,
                          std::string* error) {
  const std::string path = folder + "/" + leftover.name;
  // Has to live until the function returns, so that the hold covers the whole removal and no
  // command can take the folder halfway through.
  FolderLock held;
  if (FolderIsHeld(folder, path, &held)) {
    *error = Quoted(leftover.name) + " is in use by a running " + leftover.made_by;
    return false;
  }
  if (!RemoveFolderTree(path)) {
    *error = "could not remove " + Quoted(path) + " completely: " + ErrnoText(errno);
    return false;
  }
  return true;
}
