#pragma once
// How much free space a download phase needs on the game folder's drive, and
// how it is said to the player. Plain arithmetic, no platform headers: built
// natively as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file of the download list: its size in the manifest, and the size of the
// local file it replaces (0 when there is none).
struct DownloadSize {
  uint64_t size = 0;
  uint64_t replaced = 0;
};

// The most the run's files take on the drive beyond what is there now, at
// any moment of the download phase. Each file is written whole as a partial
// file beside the file it replaces, which is freed only by the move that
// installs it; installs lag behind receiving by up to `pending` files, whose
// partial files then all exist at once. Files are installed in list order.
uint64_t SpaceNeeded(const std::vector<DownloadSize>& files, size_t pending);

// A byte count as the player reads it: "350 MB" below 1 GB (at least 1 MB,
// rounded up), else "1.3 GB" (rounded up to a tenth); MB and GB are 2^20 and
// 2^30 bytes, as in the speed line.
std::wstring SpaceText(uint64_t bytes);
