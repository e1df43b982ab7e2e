#pragma once
// Streams a local file through SHA-256 on the worker thread, publishing
// progress to worker_status.bytes_done and honouring cancel_requested. Each
// thread reads through one 1 MiB buffer of its own for all its calls.
#include <cstddef>
#include <string>

inline constexpr size_t kHashBlockBytes = 1024 * 1024;

// On success *hex holds the 64 lowercase digits of the file's digest. Fails
// when the file cannot be opened or read, or when cancel_requested is seen
// after a block (within one block of the request); the caller tells the
// cases apart by cancel_requested. Adds every block's length to bytes_done.
bool HashFile(const std::wstring& path, std::string* hex);
