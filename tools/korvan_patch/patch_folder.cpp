/*
 * Works out where a patch folder goes and swaps a finished one into place. ResolvePatchTarget
 * fills the PatchTarget that the other steps read; CreateMissingParents must then run before
 * MakeStagingFolder, which needs the parent to exist. InstallPatchFolder looks at the target
 * again, renames the staging folder in, flushes the parent and removes the replaced patch through
 * RemoveFolderTree. Errors before the new patch is in place fail the call, while later ones only
 * add to the note.
 */
#include "patch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "fd_holder.h"
#include "tool_output.h"

namespace {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return std::string();
  return resolved;
}

// Deletes everything inside the open folder fd (which this call closes).
bool EmptyFolder(int fd) {
  // On success the DIR owns fd and closedir closes it; on failure fd is still ours to close.
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return false;
  }
  bool ok = true;
  // Names are gathered before anything is deleted, because removing entries during a readdir scan
  // can affect what the scan returns.
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error; only a cleared errno tells them apart.
    errno = 0;
    const dirent* item = readdir(dir);
    if (item == nullptr) {
      if (errno != 0) ok = false;
      break;
    }
    if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
      names.push_back(item->d_name);
    }
  }
  for (const std::string& name : names) {
    struct stat info;
    // One failure does not stop the loop: ok remembers it and the remaining entries are still
    // removed. Links are examined as themselves, so a link to a folder is unlinked and never
    // entered.
    if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      const int child =
          openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0 || !EmptyFolder(child)) ok = false;
      if (unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0) ok = false;
    } else if (unlinkat(dirfd(dir), name.c_str(), 0) != 0) {
      ok = false;
    }
  }
  closedir(dir);
  return ok;
}

bool RenameAside(const PatchTarget& target, std::string* aside, std::string* error) {
  // A fresh empty folder reserves a unique name; renaming a folder onto an
  // empty folder replaces it.
  std::string pattern = target.parent + "/." + target.name + ".old-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    *error = "cannot make a folder beside " + Quoted(target.given) + ": " + ErrnoText(errno);
    return false;
  }
  *aside = buffer.data();
  if (rename(target.path.c_str(), aside->c_str()) != 0) {
    *error = "cannot move the old patch " + Quoted(target.given) + " aside: " + ErrnoText(errno);
    // The reserved folder is still empty here, so rmdir can take it away again.
    rmdir(aside->c_str());
    return false;
  }
  return true;
}

}  // namespace

bool PathIsWithin(const std::string& inner, const std::string& outer) {
  if (outer == "/") return true;
  // The slash test keeps siblings apart: /srv/game2 starts with /srv/game, but the next character
  // is '2', so it is not within it. Both paths must be without a trailing slash.
  return inner == outer ||
         (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
          inner[outer.size()] == '/');
}

bool ResolvePatchTarget(const std::string& argument, PatchTarget* target, std::string* error) {
  target->given = argument;
  std::string trimmed = argument;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  std::string parent =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
  target->name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  // An argument of "/" arrives here with an empty name and is refused as well.
  if (target->name.empty() || target->name == "." || target->name == "..") {
    *error = "PATCH_DIR " + Quoted(argument) + " must end in a folder name";
    return false;
  }
  // Folders that do not exist yet are made just before the staging folder
  // (CreateMissingParents); until then only their names are known.
  std::vector<std::string> missing;
  // Climbs until a folder resolves. For /srv/a/b/patch with only /srv present, /srv/a/b and /srv/a
  // fail, missing becomes {a, b}, and /srv resolves; the parent is then rebuilt as /srv/a/b with
  // missing_parents 2.
  for (;;) {
    target->parent = RealPath(parent);
    if (!target->parent.empty()) break;
    // Copied at once, since the string work below may change errno.
    const int reason = errno;
    const size_t cut = parent.rfind('/');
    const std::string last = cut == std::string::npos ? parent : parent.substr(cut + 1);
    // Only absent folders are climbed past. A "." or ".." below an absent folder is refused, as it
    // would otherwise be recorded as the name of a folder to create.
    if (reason != ENOENT || last == "." || last == "..") {
      *error = "the folder that should hold PATCH_DIR, " + Quoted(parent) +
               ", cannot be used: " + ErrnoText(reason);
      return false;
    }
    // A doubled slash yields an empty component, which names no folder and must not be counted.
    if (!last.empty()) missing.insert(missing.begin(), last);
    parent = cut == std::string::npos ? "." : (cut == 0 ? "/" : parent.substr(0, cut));
  }
  target->missing_parents = missing.size();
  for (const std::string& name : missing) {
    target->parent = (target->parent == "/" ? "" : target->parent) + "/" + name;
  }
  target->path = (target->parent == "/" ? "" : target->parent) + "/" + target->name;
  return true;
}

bool CreateMissingParents(const PatchTarget& target, std::string* error) {
  // Walks up from the deepest folder, inserting each at the front, so that mkdir meets outer
  // folders first: /srv/a before /srv/a/b.
  std::vector<std::string> folders;
  std::string folder = target.parent;
  for (size_t i = 0; i < target.missing_parents; ++i) {
    folders.insert(folders.begin(), folder);
    folder = folder.substr(0, folder.rfind('/'));
  }
  for (const std::string& path : folders) {
    // EEXIST is accepted because another process may have made the folder since the path was
    // resolved.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = "cannot create folder " + Quoted(path) + ": " + ErrnoText(errno);
      return false;
    }
  }
  return true;
}

bool InspectPatchTarget(const PatchTarget& target, TargetState* state, std::string* error) {
  struct stat info;
  // lstat sees a link itself, where stat would report the folder it points to and the link check
  // below could never match.
  if (lstat(target.path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      *state = TargetState::kMissing;
      return true;
    }
    *error = "cannot examine PATCH_DIR " + Quoted(target.given) + ": " + ErrnoText(errno);
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    *error = "PATCH_DIR " + Quoted(target.given) +
             " is a symbolic link; publish into a new folder and switch the link to it "
             "(see docs/publishing.md)";
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    *error = "PATCH_DIR " + Quoted(target.given) + " exists and is not a folder";
    return false;
  }
  DIR* dir = opendir(target.path.c_str());
  if (dir == nullptr) {
    *error = "cannot read PATCH_DIR " + Quoted(target.given) + ": " + ErrnoText(errno);
    return false;
  }
  *state = TargetState::kEmptyFolder;
  while (const dirent* item = readdir(dir)) {
    if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
      *state = TargetState::kFullFolder;
      break;
    }
  }
  closedir(dir);
  return true;
}

bool MakeStagingFolder(const PatchTarget& target, std::string* staging, FolderLock* lock,
                       std::string* error) {
  return MakeHeldFolder(target.parent, target.parent + "/." + target.name + ".staging-XXXXXX",
                        staging, lock, error);
}

bool RemoveFolderTree(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A path that is already gone counts as removed.
  if (fd < 0) return errno == ENOENT;
  const bool emptied = EmptyFolder(fd);
  // rmdir runs even after an incomplete emptying, but the result is true only if both worked.
  return rmdir(path.c_str()) == 0 && emptied;
}

bool SyncPath(const std::string& path) {
  FdHolder holder;
  // A read-only descriptor is enough for fsync and is the only kind a folder can be opened with.
  holder.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return holder.fd >= 0 && fsync(holder.fd) == 0;
}

bool InstallPatchFolder(const std::string& staging, const PatchTarget& target, bool replace,
                        std::string* error, std::string* note) {
  TargetState state;
  // The state is taken afresh, since PATCH_DIR may have changed while the patch was being built.
  if (!InspectPatchTarget(target, &state, error)) return false;
  if (state == TargetState::kFullFolder && !replace) {
    *error = "PATCH_DIR " + Quoted(target.given) + " was filled while publishing; not replaced";
    return false;
  }

  std::string old_patch;
  // The old patch ends up under a working folder's name; held, release prune
  // leaves it to this publish to remove.
  FolderLock old_lock;
  if (state == TargetState::kFullFolder) HoldFolder(target.path, &old_lock);
  if (state != TargetState::kFullFolder) {
    // rename() replaces an empty folder and refuses a full one, so a folder
    // that filled up since the check above is never clobbered.
    if (rename(staging.c_str(), target.path.c_str()) != 0) {
      *error = "cannot move the new patch to " + Quoted(target.given) + ": " + ErrnoText(errno);
      return false;
    }
  } else if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.path.c_str(),
                       RENAME_EXCHANGE) == 0) {
    old_patch = staging;  // the exchange left the old patch under the staging name
  } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    // Without exchange support two renames do the work, and old_patch now names the folder set
    // aside.
    if (!RenameAside(target, &old_patch, error)) return false;
    if (rename(staging.c_str(), target.path.c_str()) != 0) {
      // Kept for the message, because the rename that puts the old patch back may overwrite errno.
      const int saved = errno;
      if (rename(old_patch.c_str(), target.path.c_str()) != 0) {
        *error = "cannot move the new patch to " + Quoted(target.given) + " (" +
                 ErrnoText(saved) + "), and the old patch stays at " + Quoted(old_patch);
      } else {
        *error = "cannot move the new patch to " + Quoted(target.given) + ": " + ErrnoText(saved);
      }
      return false;
    }
  } else {
    *error = "cannot exchange the new patch with " + Quoted(target.given) + ": " +
             ErrnoText(errno);
    return false;
  }

  // The renames are flushed before the old patch is deleted, so that a crash during the deletion
  // should not bring back a PATCH_DIR entry pointing at a half-removed folder.
  if (!SyncPath(target.parent)) {
    note->append("warning: the folder holding PATCH_DIR could not be flushed to disk: " +
                 ErrnoText(errno) + "\n");
  }
  // old_patch is empty when PATCH_DIR was missing or empty, as there is then nothing left to
  // remove.
  if (!old_patch.empty() && !RemoveFolderTree(old_patch)) {
    note->append("warning: the replaced patch could not be removed completely; delete " +
                 Quoted(old_patch) + " by hand\n");
  }
  return true;
}
