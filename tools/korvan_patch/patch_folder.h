#pragma once
// Where a patch is built and how it takes the place of PATCH_DIR. A patch is
// built completely in a staging folder beside PATCH_DIR (same file system),
// flushed to disk, and only then renamed into place, so a web server never
// serves a half-written patch under PATCH_DIR's name.
#include <string>

#include "folder_locks.h"

struct PatchTarget {
  std::string given;   // as on the command line, for messages
  std::string parent;  // real path of the folder that holds PATCH_DIR
  std::string name;    // PATCH_DIR's last component
  std::string path;    // parent + "/" + name
  size_t missing_parents = 0;  // how many trailing folders of parent do not exist yet
};

// Splits and resolves the PATCH_DIR argument. Neither PATCH_DIR nor the
// folders above it need exist; the existing part of the path is resolved to
// its real path, so the checks that keep GAME_DIR and PATCH_DIR apart see
// through symbolic links.
bool ResolvePatchTarget(const std::string& argument, PatchTarget* target, std::string* error);

// Makes the folders above PATCH_DIR that did not exist (mode 0755).
bool CreateMissingParents(const PatchTarget& target, std::string* error);

// What is at PATCH_DIR now.
enum class TargetState { kMissing, kEmptyFolder, kFullFolder };
bool InspectPatchTarget(const PatchTarget& target, TargetState* state, std::string* error);

// A new, private folder "parent/.NAME.staging-XXXXXX", held by *lock for as
// long as the publish runs (see folder_locks.h).
bool MakeStagingFolder(const PatchTarget& target, std::string* staging, FolderLock* lock,
                       std::string* error);

// Removes a folder and everything in it without following symbolic links.
bool RemoveFolderTree(const std::string& path);

// fsync on a file or folder by path.
bool SyncPath(const std::string& path);

// Moves the finished staging folder to PATCH_DIR. A missing or empty PATCH_DIR
// is simply replaced. A full one only when replace is set: the two folders are
// exchanged in one step (renameat2 RENAME_EXCHANGE) where the file system can,
// otherwise the old one is renamed aside and the new one renamed in, which
// leaves PATCH_DIR briefly absent but never incomplete. The old patch is then
// removed; a failure to remove it is reported in *note and is no failure of
// the publish.
bool InstallPatchFolder(const std::string& staging, const PatchTarget& target, bool replace,
                        std::string* error, std::string* note);

// Whether the real path inner is outer itself or lies below it.
bool PathIsWithin(const std::string& inner, const std::string& outer);
