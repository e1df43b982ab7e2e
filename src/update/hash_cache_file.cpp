#include "update/hash_cache_file.h"

#include <windows.h>

#include "core/paths.h"
#include "core/scoped_handle.h"

namespace {

constexpr wchar_t kCacheFileName[] = L"launcher_cache.txt";
constexpr wchar_t kTempSuffix[] = L".tmp";

// Reads the whole file; a read error keeps what came before it, which the
// parser treats like a truncated file.
std::string ReadWholeFile(const std::wstring& path) {
  std::string bytes;
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return bytes;
  char block[65536];
  DWORD got = 0;
  while (ReadFile(file.handle, block, sizeof block, &got, nullptr) && got > 0)
    bytes.append(block, got);
  return bytes;
}

// Writes the bytes to a new file and makes sure they are on disk before the
// caller moves it into place.
bool WriteNewFile(const std::wstring& path, const std::string& bytes) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    const size_t left = bytes.size() - written;
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!WriteFile(file.handle, bytes.data() + written, chunk, &n, nullptr) || n == 0) return false;
    written += n;
  }
  if (!FlushFileBuffers(file.handle)) return false;
  return file.Close();
}

}  // namespace

std::wstring HashCacheFilePath() { return PathJoin(ConfigDir(), kCacheFileName); }

HashCache LoadHashCache() { return ParseHashCacheText(ReadWholeFile(HashCacheFilePath())); }

bool SaveHashCache(const HashCache& cache) {
  CreateFolderTree(ConfigDir());
  const std::wstring path = HashCacheFilePath();
  const std::wstring temp = path + kTempSuffix;
  if (!WriteNewFile(temp, FormatHashCacheText(cache))) {
    DeleteFileW(temp.c_str());
    return false;
  }
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}
