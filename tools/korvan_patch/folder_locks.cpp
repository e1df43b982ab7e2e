/*
 * Keeps release commands apart with flock on two kinds of object: a lock file beside the served
 * link, and the working folders themselves. A folder's parent is locked while MakeHeldFolder
 * creates and locks the folder and while FolderIsHeld tests one, so a new folder is not tested in
 * the moment before its own lock is taken. A lock lasts while its descriptor stays open, so the
 * FolderLock a caller passes in must outlive the work it protects.
 */
#include "folder_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fd_holder.h"
#include "interrupts.h"
#include "tool_output.h"

namespace {

constexpr long kLockPollMs = 100;
// A working folder is made in a moment; this only bounds a process that is
// stopped while it holds the parent.
constexpr int kParentWaitSeconds = 60;

void SleepMs(long ms) {
  struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  // A signal ends the pause early, which lets the waiting loop notice an interrupt sooner.
  nanosleep(&pause, nullptr);
}

double MonotonicSeconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// flock with a bound; on_wait is called once, when the lock is busy.
template <typename OnWait>
bool LockWithin(int fd, int wait_seconds, OnWait on_wait, bool* gave_up) {
  *gave_up = false;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return false;
  on_wait();
  // The monotonic clock keeps the bound right when the system time is changed. With wait_seconds 0
  // the loop still tries the lock once more before giving up.
  const double end = MonotonicSeconds() + wait_seconds;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (MonotonicSeconds() >= end || InterruptRequested()) {
      *gave_up = true;
      return false;
    }
    SleepMs(kLockPollMs);
  }
}

std::string ReadHolder(int fd) {
  char text[256];
  const ssize_t got = pread(fd, text, sizeof text - 1, 0);
  // An empty or unreadable lock file gives general wording, so the messages still read as a
  // sentence.
  if (got <= 0) return "another release command";
  std::string holder(text, static_cast<size_t>(got));
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
  return holder.empty() ? "another release command" : holder;
}

bool LockParent(const std::string& parent, FdHolder* holder) {
  // holder owns the descriptor, so the parent stays locked until the caller's scope ends.
  holder->fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (holder->fd < 0) return false;
  bool gave_up = false;
  return LockWithin(
      holder->fd, kParentWaitSeconds,
      [&parent] { ToolNote("waiting for another korvan-patch command in %s", Quoted(parent).c_str()); },
      &gave_up);
}

}  // namespace

std::string ServedLinkLockPath(const ServedLink& link) {
  // Folder "/srv" and name "live" give "/srv/.live.lock".
  return link.folder + "/." + link.name + ".lock";
}

bool TakeServedLinkLock(const ServedLink& link, const std::string& command, int wait_seconds,
                        FolderLock* lock, std::string* error) {
  const std::string path = ServedLinkLockPath(link);
  // Opened without O_TRUNC: the text inside names the current holder, and a waiting command still
  // has to read it.
  lock->fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  struct stat info;
  if (lock->fd < 0 || fstat(lock->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = "cannot use the lock file " + Quoted(path) + ": " +
             (lock->fd < 0 ? ErrnoText(errno) : std::string("it is not a regular file"));
    return false;
  }
  bool gave_up = false;
  const bool locked = LockWithin(
      lock->fd, wait_seconds,
      [&] {
        const std::string wait = wait_seconds == 0 ? std::string("not waiting (--wait 0)")
                                                   : "waiting up to " + std::to_string(wait_seconds) +
                                                         " s for it to finish";
        ToolNote("%s is busy: %s holds %s; %s", Quoted(link.given).c_str(),
                 ReadHolder(lock->fd).c_str(), Quoted(path).c_str(), wait.c_str());
      },
      &gave_up);
  if (!locked) {
    *error = gave_up ? "gave up waiting for " + ReadHolder(lock->fd) + " (lock " + Quoted(path) +
                           "); nothing was changed"
                     : "cannot lock " + Quoted(path) + ": " + ErrnoText(errno);
    return false;
  }
  // Who holds it, for the message of the next command that has to wait.
  const std::string holder =
      "korvan-patch " + command + " (pid " + std::to_string(static_cast<long>(getpid())) + ")\n";
  // Done after the lock is won, so a waiting command cannot wipe the holder's name; the old text
  // is cleared because it may be longer.
  if (ftruncate(lock->fd, 0) != 0 ||
      pwrite(lock->fd, holder.data(), holder.size(), 0) != static_cast<ssize_t>(holder.size())) {
    // Only the message suffers; the lock is held.
  }
  return true;
}

bool MakeHeldFolder(const std::string& parent, const std::string& pattern, std::string* path,
                    FolderLock* lock, std::string* error) {
  FdHolder parent_lock;
  if (!LockParent(parent, &parent_lock)) {
    *error = "cannot lock " + Quoted(parent) + ": " + ErrnoText(errno);
    return false;
  }
  // mkdtemp rewrites its argument in place, hence the writable copy with a zero at the end. parent
  // is not prepended, so pattern must already lead into it and end in XXXXXX.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    *error = "cannot create a folder in " + Quoted(parent) + ": " + ErrnoText(errno);
    return false;
  }
  *path = buffer.data();
  lock->fd = open(path->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (lock->fd < 0 || flock(lock->fd, LOCK_EX | LOCK_NB) != 0) {
    *error = "cannot lock the new folder " + Quoted(*path) + ": " + ErrnoText(errno);
    rmdir(path->c_str());
    return false;
  }
  return true;
}

// Does not wait: a folder that cannot be opened or is locked elsewhere leaves fd at -1, the only
// sign of failure the caller gets.
void HoldFolder(const std::string& path, FolderLock* lock) {
  lock->fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (lock->fd >= 0 && flock(lock->fd, LOCK_EX | LOCK_NB) != 0) {
    close(lock->fd);
    lock->fd = -1;
  }
}

bool FolderIsHeld(const std::string& parent, const std::string& path, FolderLock* lock) {
  FdHolder parent_lock;
  if (!LockParent(parent, &parent_lock)) return true;  // unknown: leave it alone
  lock->fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (lock->fd < 0) return true;
  // Getting the lock proves that nobody held it, and it is kept: a caller that hears false now
  // holds the folder through lock.
  if (flock(lock->fd, LOCK_EX | LOCK_NB) == 0) return false;
  close(lock->fd);
  lock->fd = -1;
  return true;
}
