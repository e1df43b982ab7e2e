/*
 * Checks before a download phase whether the game folder's drive can take it.
 * EnoughSpaceForDownloads pairs each entry's size with that of the file it replaces, has
 * SpaceNeeded work out the peak, and compares this with what the probe reports.
 */
#include "update/disk_space.h"

#include <windows.h>

#include "core/paths.h"
#include "core/run_log.h"
#include "update/disk_space_need.h"
#include "update/download_writer.h"
#include "update/local_file_check.h"
#include "update/manifest.h"
#include "update/game_file_path.h"

FreeSpaceProbe free_space_probe = GameFolderFreeSpace;

bool GameFolderFreeSpace(uint64_t* free_bytes) {
  ULARGE_INTEGER available;
  const std::wstring folder = PathJoin(launcher_paths.base_dir, L"");
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
  *free_bytes = available.QuadPart;
  return true;
}

bool EnoughSpaceForDownloads(const std::vector<const ManifestEntry*>& downloads, uint64_t* shortfall) {
  *shortfall = 0;
  if (downloads.empty()) return true;
  std::vector<DownloadSize> sizes;
  sizes.reserve(downloads.size());
  for (const ManifestEntry* entry : downloads) {
    FileStamp stamp;
    // A missing file, or a folder in its place, frees nothing when replaced, so it counts as 0.
    const bool present = GetFileStamp(ExtendedPath(GameFilePath(entry->path)), &stamp) && !stamp.is_folder;
    sizes.push_back(DownloadSize{entry->size, present ? stamp.size : 0});
  }
  // The order of sizes matters: with one pending install, files of 100, 50 and 30 replacing 90, 50
  // and 30 peak at 150, when the first two partial files exist together.
  const uint64_t needed = SpaceNeeded(sizes, kWriterPendingInstalls);
  uint64_t free_bytes = 0;
  if (!free_space_probe(&free_bytes)) {
    RunLog("free space of the game folder's drive unknown (error %lu); the run needs %llu bytes",
           GetLastError(), static_cast<unsigned long long>(needed));
    // The shortfall stays 0 here, as no figure is known.
    return true;
  }
  if (free_bytes >= needed) return true;
  *shortfall = needed - free_bytes;
  RunLog("disk full: %llu bytes free on the game folder's drive, the run needs %llu",
         static_cast<unsigned long long>(free_bytes), static_cast<unsigned long long>(needed));
  return false;
}
