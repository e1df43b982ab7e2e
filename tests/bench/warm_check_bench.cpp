// The warm check (every file present, the hash cache vouching for each) next
// to the bare system calls it cannot do without: one GetFileAttributesExW per
// file, and one FindFirstFileExW listing per folder. Nothing is hashed or
// fetched, so this is the check's own cost in file system calls.
//
//   warm_check_bench [FILES [FOLDERS]]   default 20,000 files in 200 folders
// Makes its tree in the temporary folder and removes it afterwards. Prints
// the median of several rounds of each and the ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/scoped_handle.h"
#include "support/bench_seconds.h"
#include "support/standalone_context.h"
#include "update/local_file_check.h"
#include "update/manifest.h"
#include "update/worker.h"
#include "update/worker_steps.h"

namespace {

constexpr int kRounds = 9;

template <typename Pass>
double MedianSeconds(Pass pass) {
  std::vector<double> took;
  for (int i = 0; i < kRounds; ++i) {
    const double start = Seconds();
    pass();
    took.push_back(Seconds() - start);
  }
  std::sort(took.begin(), took.end());
  return took[took.size() / 2];
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int files = argc > 1 ? _wtoi(argv[1]) : 20000;
  const int folder_count = argc > 2 ? _wtoi(argv[2]) : 200;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"korvan_warm_check_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  launcher_paths.base_dir = root;

  PatchManifest manifest;
  std::vector<std::string> folders;
  for (int d = 0; d < folder_count; ++d) {
    char name[16];
    std::snprintf(name, sizeof name, "d%03d", d);
    folders.push_back(name);
    CreateDirectoryW((root + L"\\" + Wide(name)).c_str(), nullptr);
  }
  HashCache cache;
  std::vector<unsigned char> bytes(4096, 0x5a);
  for (int i = 0; i < files; ++i) {
    char rel[64];
    std::snprintf(rel, sizeof rel, "%s/f%05d.dat", folders[static_cast<size_t>(i % folder_count)].c_str(), i);
    ManifestEntry entry;
    entry.path = rel;
    entry.size = 64 + static_cast<uint64_t>(i % 4000);
    entry.hash = std::string(64, 'a');
    ScopedHandle file(CreateFileW(GameFilePath(entry.path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.valid() || !WriteFile(file.handle, bytes.data(), static_cast<DWORD>(entry.size), &written, nullptr)) {
      std::fprintf(stderr, "cannot write the tree\n");
      return 1;
    }
    file.Close();
    FileStamp stamp;
    GetFileStamp(GameFilePath(entry.path), &stamp);
    cache[entry.path] = HashCacheEntry{stamp.size, stamp.mtime, entry.hash};
    manifest.entries.push_back(entry);
  }

  StandaloneContext run;
  size_t to_download = 0;
  const double check = MedianSeconds([&] {
    std::vector<const ManifestEntry*> downloads;  // the cache vouches for all: it stays as it is
    CheckGameFiles(run.context, manifest, &cache, &downloads);
    to_download = downloads.size();
  });
  size_t stamped = 0;
  const double attributes = MedianSeconds([&] {
    stamped = 0;
    for (const ManifestEntry& entry : manifest.entries) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (GetFileAttributesExW(ExtendedPath(GameFilePath(entry.path)).c_str(), GetFileExInfoStandard, &data))
        ++stamped;
    }
  });
  size_t listed = 0;
  const double listing = MedianSeconds([&] {
    listed = 0;
    for (const std::string& folder : folders) {
      WIN32_FIND_DATAW found;
      const HANDLE find = FindFirstFileExW(ExtendedPath(GameFilePath(folder) + L"\\*").c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
      if (find == INVALID_HANDLE_VALUE) continue;
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++listed;
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
  });

  std::printf("warm check of %d files in %d folders (median of %d rounds)\n", files, folder_count, kRounds);
  std::printf("CheckGameFiles:                    %.4f s (to download: %zu)\n", check, to_download);
  std::printf("GetFileAttributesExW per file:     %.4f s (%zu found); check / this %.2f\n", attributes, stamped,
              check / attributes);
  std::printf("FindFirstFileExW per folder:       %.4f s (%zu listed); check / this %.2f\n", listing, listed,
              check / listing);

  for (const ManifestEntry& entry : manifest.entries) DeleteFileW(GameFilePath(entry.path).c_str());
  for (const std::string& folder : folders) RemoveDirectoryW(GameFilePath(folder).c_str());
  RemoveDirectoryW(root.c_str());
  return 0;
}
