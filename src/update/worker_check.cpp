// The check phase: which manifest entries differ from the game folder.
#include "core/paths.h"
#include "update/local_file_check.h"
#include "update/worker.h"
#include "update/worker_status.h"
#include "update/worker_steps.h"

bool CheckGameFiles(const PatchManifest& manifest, HashCache* cache,
                    std::vector<const ManifestEntry*>* downloads) {
  uint32_t number = 0;
  for (const ManifestEntry& entry : manifest.entries) {
    worker_status.current_file.store(++number);
    const std::wstring local = ExtendedPath(GameFilePath(entry.path));
    FileStamp stamp;
    // Missing, a folder, or the wrong size: no need to read it to know it
    // must be fetched, so it counts as checked at once.
    if (!GetFileStamp(local, &stamp) || stamp.is_folder || stamp.size != entry.size) {
      downloads->push_back(&entry);
      worker_status.bytes_done.fetch_add(entry.size);
      continue;
    }
    std::string hash;
    if (!LocalFileHash(cache, entry.path, local, stamp, &hash)) {
      if (worker_status.cancel_requested.load()) return false;
      downloads->push_back(&entry);  // present but unreadable: fetch a fresh copy
      continue;
    }
    if (hash != entry.hash) downloads->push_back(&entry);
  }
  return true;
}
