/*
 * Makes uniquely named folders under the system temp path, deletes whole trees, and reads, writes
 * and probes files. RemoveTree converts its path with ExtendedPath once, and RemoveFullTree builds
 * each child path from that.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <cstdio>

std::wstring MakeTempDir() {
  static std::atomic<unsigned> counter{0};
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  for (;;) {
    wchar_t name[64];
    // The process id keeps concurrent test processes apart and the counter keeps folders within
    // one apart: process 4120 tries korvan_test_4120_0, then korvan_test_4120_1.
    swprintf(name, 64, L"korvan_test_%lu_%u", GetCurrentProcessId(), counter++);
    std::wstring path = PathJoin(base, name);
    if (CreateDirectoryW(path.c_str(), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return path;
  }
}

namespace {

// Extended-length paths throughout, so trees deeper than the classic limit go too.
void RemoveFullTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(PathJoin(path, L"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = PathJoin(path, name);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFullTree(child);
      } else {
        // DeleteFileW refuses read-only files, so the attribute is cleared first.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  // Succeeds only on an empty folder, hence after the children.
  RemoveDirectoryW(path.c_str());
}

}  // namespace

void RemoveTree(const std::wstring& path) { RemoveFullTree(ExtendedPath(path)); }

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  FILE* file = _wfopen(ExtendedPath(path).c_str(), L"wb");
  if (!file) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose writes out buffered data and can itself fail; calling it first also closes the file
  // after a short write.
  return fclose(file) == 0 && ok;
}

bool ReadFileBytes(const std::wstring& path, std::string* bytes) {
  FILE* file = _wfopen(ExtendedPath(path).c_str(), L"rb");
  if (!file) return false;
  bytes->clear();
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
  fclose(file);
  return true;
}

// Also true for a folder.
bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(ExtendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
