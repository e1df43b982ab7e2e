#include "update/file_hash.h"

#include <windows.h>

#include <memory>

#include "core/scoped_handle.h"
#include "update/content_hash.h"

namespace {

// The read buffer of the calling thread, made on its first file and kept
// until the thread ends. A run hashes all its files on one worker thread, so
// a cold check of thousands of small files allocates it once instead of
// once per file: a fresh 1 MiB allocation is fresh pages, and faulting them
// in cost more than reading and hashing a small file.
unsigned char* ThreadHashBuffer() {
  thread_local std::unique_ptr<unsigned char[]> buffer;
  if (!buffer) buffer.reset(new unsigned char[kHashBlockBytes]);
  return buffer.get();
}

}  // namespace

bool HashFile(const WorkerContext& context, const std::wstring& path, std::string* hex) {
  if (context.counters) {
    context.counters->files_hashed.fetch_add(1);
    context.counters->hashed_paths.push_back(path);
  }
  // Others may keep the file open for reading and writing (the game, an
  // editor); it is hashed as it is at this moment.
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return false;

  unsigned char* const buffer = ThreadHashBuffer();
  Sha256Stream stream;
  Sha256Begin(&stream);
  for (;;) {
    DWORD got = 0;
    // A read error fails the hash instead of yielding the digest of a prefix:
    // that digest would be recorded in the cache as if it were the file's.
    if (!ReadFile(file.handle, buffer, static_cast<DWORD>(kHashBlockBytes), &got, nullptr))
      return false;
    if (got == 0) break;
    Sha256Add(&stream, buffer, got);
    context.progress->fetch_add(got);
    if (context.cancel->load()) return false;
  }
  *hex = Sha256FinishHex(&stream);
  return true;
}
