#pragma once
// launcher_cache.txt below the config folder: loaded and saved only by the
// update worker thread.
#include <string>

#include "update/hash_cache.h"

std::wstring HashCacheFilePath();  // base_dir\config\launcher_cache.txt

// The cache as last saved; a missing, unreadable or damaged file gives what
// could be read (possibly nothing). Never fails.
HashCache LoadHashCache();

// Rewrites the file from the map, creating the config folder if needed. The
// text goes to a temporary file in the same folder that then replaces the old
// one in a single move, so a crash or a full disk leaves either the old file
// or the new one, never a truncated file. Returns false when the save did not
// happen (the old file, if any, is untouched); the worker carries on either way.
bool SaveHashCache(const HashCache& cache);
