#pragma once
// The walk over the folder an operator publishes. It never leaves that folder:
// symbolic links are refused rather than followed, so a link to /etc or to a
// developer's home cannot end up on the patch server.
#include <cstdint>
#include <string>
#include <vector>

struct GameFile {
  std::string path;   // relative, "/"-separated, bytes as the file system has them
  uint64_t size = 0;  // from the walk; the copy records what it actually read
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

// Lists every regular file below the open folder root_fd. Each symbolic link,
// special file (fifo, socket, device) and unreadable folder becomes one
// message in *problems, and the walk goes on so the operator sees them all.
// A non-empty folder whose own path leaves no room below the manifest path
// limit is reported once instead of descended into.
void WalkGameTree(int root_fd, std::vector<GameFile>* files, std::vector<std::string>* problems);
