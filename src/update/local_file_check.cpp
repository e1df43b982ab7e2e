/*
 * Takes a file's size and write time in one query, then lets that stamp decide whether a cached
 * digest spares reading the file.
 */
#include "update/local_file_check.h"

#include <windows.h>

#include "update/file_hash.h"

bool GetFileStamp(const std::wstring& path, FileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  stamp->is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Widened before the shift, or the high half would be lost: high 1, low 0 gives 4294967296
  // bytes.
  stamp->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp->mtime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                 data.ftLastWriteTime.dwLowDateTime;
  return true;
}

bool VouchedFileHash(const WorkerContext& context, const HashCache& cache, const std::string& manifest_path,
                     const FileStamp& stamp, std::string* hash) {
  const std::string* cached = TrustedCachedHash(cache, manifest_path, stamp.size, stamp.mtime);
  if (!cached) return false;
  *hash = *cached;
  context.progress->fetch_add(stamp.size);
  return true;
}

bool LocalFileHash(const WorkerContext& context, HashCache* cache, const std::string& manifest_path,
                   const std::wstring& local_path, const FileStamp& stamp, std::string* hash) {
  // A miss has added nothing to the progress, so HashFile's own counting is not doubled.
  if (VouchedFileHash(context, *cache, manifest_path, stamp, hash)) return true;
  // Failure returns before the cache is written, so an older entry stays as it was.
  if (!HashFile(context, local_path, hash)) return false;
  (*cache)[manifest_path] = HashCacheEntry{stamp.size, stamp.mtime, *hash};
  return true;
}
