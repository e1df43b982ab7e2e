#pragma once
// The locks that keep korvan-patch commands from undoing each other's work.
//
// One lock per served link, the file ".NAME.lock" beside it: release switch,
// rollback and prune hold it from before they read what is served until they
// are done, so a prune never deletes the release a switch is putting in
// place, two switches never both claim to serve, and the clean-up of one
// never removes another's temporary link. The file stays; the lock is an
// flock on it, which ends with the process however it ends.
//
// And a lock on each hidden working folder (publish's staging folder, a
// replaced patch or a release being pruned) held by the command that made
// it for as long as it works there. A working folder nobody holds was left
// by a command that no longer runs, and release prune may remove it. The
// folder that holds them is locked for the moment a working folder is made,
// so none is ever seen before its maker holds it.
#include <string>

#include "fd_holder.h"
#include "served_link.h"

// An flock is held for as long as its descriptor is open.
using FolderLock = FdHolder;

// How long a release command waits for another one by default.
inline constexpr int kDefaultLockWaitSeconds = 600;

// Takes the lock of the served link for command ("release switch", ...),
// waiting at most wait_seconds and saying on standard error that it waits and
// for whom. False with *error when it gives up or cannot take it.
bool TakeServedLinkLock(const ServedLink& link, const std::string& command, int wait_seconds,
                        FolderLock* lock, std::string* error);

std::string ServedLinkLockPath(const ServedLink& link);

// Makes a new hidden folder from a mkdtemp pattern inside parent (a real
// path) and locks it before anyone can see it unlocked. *path is the folder,
// lock its open, held descriptor.
bool MakeHeldFolder(const std::string& parent, const std::string& pattern, std::string* path,
                    FolderLock* lock, std::string* error);

// Holds an existing folder (one about to be renamed aside); best effort.
void HoldFolder(const std::string& path, FolderLock* lock);

// Whether the folder is held by a running command. *lock keeps it when it
// is not (so the caller can remove it while nobody else can claim it); the
// check happens with parent locked, like MakeHeldFolder.
bool FolderIsHeld(const std::string& parent, const std::string& path, FolderLock* lock);
