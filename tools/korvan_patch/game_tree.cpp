/*
 * Lists a folder tree depth first into two lists the caller owns, files found and problems met.
 * WalkGameTree opens its own view of the root and hands it to WalkFolder, which calls itself for
 * each subfolder it can open and appends to the same two lists. Paths are built up as text for the
 * reports, while entries are examined and opened through the open parent descriptor. Files come
 * out in the order the file system returns them, unsorted.
 */
#include "game_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fd_holder.h"
#include "file_open.h"
#include "tool_output.h"
#include "update/manifest.h"

namespace {

std::string JoinRelative(const std::string& folder, const char* name) {
  return folder.empty() ? std::string(name) : folder + "/" + name;
}

// Takes over folder_fd: fdopendir hands it to the stream, and when that fails it is closed here,
// so the caller must not use or close it afterwards. One descriptor stays open per level of
// nesting.
void WalkFolder(int folder_fd, const std::string& folder, std::vector<GameFile>* files,
                std::vector<std::string>* problems) {
  DirHolder holder;
  holder.dir = fdopendir(folder_fd);
  if (holder.dir == nullptr) {
    problems->push_back("cannot read folder " + Quoted(folder) + ": " + ErrnoText(errno));
    close(folder_fd);
    return;
  }
  // Anything inside a folder this long is at least "/x" longer, so past the
  // limit: say so once instead of descending, which also bounds the depth.
  const bool too_long = folder.size() + 2 > kMaxManifestPathBytes;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // the two apart.
    errno = 0;
    const dirent* item = readdir(holder.dir);
    if (item == nullptr) {
      if (errno != 0) {
        problems->push_back("cannot read folder " + Quoted(folder) + ": " + ErrnoText(errno));
      }
      return;
    }
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    // Tested after the dot entries, so an over-long folder that is empty passes silently.
    if (too_long) {
      problems->push_back("folder " + Quoted(folder) + " is " + std::to_string(folder.size()) +
                          " bytes long, so nothing in it fits the " +
                          std::to_string(kMaxManifestPathBytes) + "-byte path limit");
      return;
    }
    const std::string path = JoinRelative(folder, item->d_name);
    struct stat info;
    if (fstatat(dirfd(holder.dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      problems->push_back("cannot examine " + Quoted(path) + ": " + ErrnoText(errno));
      continue;
    }
    if (S_ISLNK(info.st_mode)) {
      problems->push_back(Quoted(path) +
                          " is a symbolic link; links are not published (copy the file or "
                          "folder it points to into the game folder instead)");
    } else if (S_ISREG(info.st_mode)) {
      files->push_back({path, static_cast<uint64_t>(info.st_size), info.st_dev, info.st_ino});
    } else if (S_ISDIR(info.st_mode)) {
      // O_NOFOLLOW makes the open fail if the entry became a link after fstatat looked at it.
      const int child = openat(dirfd(holder.dir), item->d_name,
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        problems->push_back("cannot open folder " + Quoted(path) + ": " + ErrnoText(errno));
        continue;
      }
      WalkFolder(child, path, files, problems);
    } else {
      problems->push_back(Quoted(path) + " is " + FileKindText(info.st_mode) +
                          "; only regular files can be published");
    }
  }
}

}  // namespace

void WalkGameTree(int root_fd, std::vector<GameFile>* files, std::vector<std::string>* problems) {
  // fdopendir takes over the descriptor it is given and the caller keeps
  // root_fd, so the walk reads its own opening of the same folder.
  const int walk_fd = openat(root_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (walk_fd < 0) {
    problems->push_back("cannot read the game folder: " + ErrnoText(errno));
    return;
  }
  WalkFolder(walk_fd, std::string(), files, problems);
}
