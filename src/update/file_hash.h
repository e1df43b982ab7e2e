#pragma once
// Streams a local file through SHA-256 on the worker thread, adding to the
// context's progress and honouring its cancel flag. Each thread reads
// through one 1 MiB buffer of its own for all its calls.
#include <cstddef>
#include <string>

#include "update/worker_context.h"

inline constexpr size_t kHashBlockBytes = 1024 * 1024;

// On success *hex holds the 64 lowercase digits of the file's digest. Fails
// when the file cannot be opened or read, or when the cancel flag is seen
// after a block (within one block of the request); the caller tells the
// cases apart by the flag. Adds every block's length to the progress and
// counts the call, path included, when the context has counters.
bool HashFile(const WorkerContext& context, const std::wstring& path, std::string* hex);
