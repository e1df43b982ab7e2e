#pragma once
// What the check phase knows about one local file, and its digest through the
// hash cache's trust rule.
#include <cstdint>
#include <string>

#include "update/hash_cache.h"
#include "update/worker_context.h"

struct FileStamp {
  bool is_folder = false;
  uint64_t size = 0;
  uint64_t mtime = 0;  // last-write time: 100 ns ticks since 1601 UTC
};

// One attribute query: false when the path does not exist or cannot be queried.
bool GetFileStamp(const std::wstring& path, FileStamp* stamp);

// The cache's digest for a file whose stamp was just taken, when the cache
// vouches for it (same size and last-write time under the manifest path):
// its size is then added to the progress at once. False otherwise.
bool VouchedFileHash(const WorkerContext& context, const HashCache& cache, const std::string& manifest_path,
                     const FileStamp& stamp, std::string* hash);

// The digest of the local file of a manifest entry, whose stamp was just taken.
// When the cache vouches for the file (same size and last-write time under the
// manifest path) its hash is used and the file's size is added to the
// progress at once; otherwise the file is hashed (HashFile adds to it as it
// reads) and the entry becomes (stamp size, stamp time, computed hash), match
// or not. Fails only when hashing fails: the caller looks at the cancel flag
// to tell cancellation from a file that could not be read.
bool LocalFileHash(const WorkerContext& context, HashCache* cache, const std::string& manifest_path,
                   const std::wstring& local_path, const FileStamp& stamp, std::string* hash);
