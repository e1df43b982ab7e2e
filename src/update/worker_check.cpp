// The check phase: which manifest entries differ from the game folder.
#include <windows.h>

#include <cwctype>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ascii_text.h"
#include "core/paths.h"
#include "update/local_file_check.h"
#include "update/game_file_path.h"
#include "update/worker_status.h"
#include "update/worker_steps.h"

namespace {

// A listed name with ASCII letters folded, or "" when it has other
// characters and so cannot be a manifest path's (those are ASCII).
std::string FoldedAsciiName(const wchar_t* name) {
  std::string folded;
  for (; *name; ++name) {
    if (*name > 0x7E) return std::string();
    folded += static_cast<char>(*name);
  }
  return LowerAscii(folded);
}

// The name of a partial file with ".korpart" taken off and ASCII letters
// folded, or "" when it cannot be a listed file's (manifest paths are ASCII).
std::string ListedNameOfPartial(const std::wstring& name) {
  const size_t suffix = sizeof(kPartialSuffix) / sizeof(wchar_t) - 1;
  if (name.size() <= suffix) return std::string();
  std::string base;
  for (size_t i = 0; i < name.size(); ++i) {
    const wchar_t c = name[i];
    if (c > 0x7E) return std::string();
    if (i < name.size() - suffix) base += static_cast<char>(c);
    else if (towlower(c) != kPartialSuffix[i - (name.size() - suffix)]) return std::string();
  }
  return LowerAscii(base);
}

// What one listing of a folder said about a name the manifest lists in it.
struct ListedFile {
  const ManifestEntry* entry = nullptr;
  bool found = false;
  FileStamp stamp;
};

// A folder of the manifest, as the manifest first spells it, and the names
// it lists there, folded: Windows ignores letter case.
struct ManifestFolder {
  std::string spelled;
  std::unordered_map<std::string, ListedFile> files;
};

// Deletes a listed file's partial file unless it is kept to be continued
// (its entry then goes to *kept), and the record beside a partial file that
// is not.
void RemoveStalePartial(const std::wstring& local, const std::wstring& name, const ManifestFolder& folder,
                        std::vector<const ManifestEntry*>* kept) {
  const std::wstring path = PathJoin(local, name);
  const auto partial_of = folder.files.find(ListedNameOfPartial(name));
  if (partial_of != folder.files.end()) {
    const ManifestEntry& entry = *partial_of->second.entry;
    if (!IsKeptPartial(entry, path)) DeleteFileW(path.c_str());
    // A record stands only beside a partial file it may continue.
    if (!IsResumablePartial(entry, path, nullptr)) DeleteFileW((path + kResumeRecordSuffix).c_str());
    if (kept && IsKeptPartial(entry, path)) kept->push_back(&entry);
    return;
  }
  const size_t record = sizeof(kResumeRecordSuffix) / sizeof(wchar_t) - 1;
  if (name.size() <= record || _wcsicmp(name.c_str() + name.size() - record, kResumeRecordSuffix) != 0) return;
  const std::wstring partial_name = name.substr(0, name.size() - record);
  const auto record_of = folder.files.find(ListedNameOfPartial(partial_name));
  if (record_of == folder.files.end()) return;
  const std::wstring partial = PathJoin(local, partial_name);
  if (GetFileAttributesW(partial.c_str()) == INVALID_FILE_ATTRIBUTES) DeleteFileW(path.c_str());
}

// One listing per folder of the manifest gives the stamps of its files and
// finds its stale partial files in the same pass: a big manifest lists far
// fewer folders than files, and the system reads a folder's entries in
// batches. A partial file outlives a launcher that was killed, or closed
// while its transfer could not be cut short; a new download would overwrite
// it, but beside a file that is up to date it would stay for ever. Returns,
// in manifest order, each entry's listing (never null).
std::vector<const ListedFile*> ListManifestFolders(const PatchManifest& manifest,
                                                    std::map<std::string, ManifestFolder>* folders,
                                                    std::vector<const ManifestEntry*>* kept) {
  std::vector<ListedFile*> listed;
  listed.reserve(manifest.entries.size());
  for (const ManifestEntry& entry : manifest.entries) {
    const size_t cut = entry.path.rfind('/');
    const std::string folder = cut == std::string::npos ? std::string() : entry.path.substr(0, cut);
    ManifestFolder& known = (*folders)[LowerAscii(folder)];
    if (known.files.empty()) known.spelled = folder;
    ListedFile& file = known.files[LowerAscii(entry.path.substr(cut == std::string::npos ? 0 : cut + 1))];
    file.entry = &entry;
    listed.push_back(&file);
  }
  for (auto& folder : *folders) {
    const std::wstring local =
        ExtendedPath(folder.second.spelled.empty() ? launcher_paths.base_dir : GameFilePath(folder.second.spelled));
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW(PathJoin(local, L"*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) continue;  // a missing folder: all its files are missing
    do {
      const bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const std::string name = FoldedAsciiName(found.cFileName);
      const auto file = name.empty() ? folder.second.files.end() : folder.second.files.find(name);
      if (file != folder.second.files.end()) {
        file->second.found = true;
        file->second.stamp.is_folder = is_folder;
        file->second.stamp.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        file->second.stamp.mtime = (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                                   found.ftLastWriteTime.dwLowDateTime;
      } else if (!is_folder) {
        RemoveStalePartial(local, found.cFileName, folder.second, kept);
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  return std::vector<const ListedFile*>(listed.begin(), listed.end());
}

}  // namespace

bool CheckGameFiles(const WorkerContext& context, const PatchManifest& manifest, HashCache* cache,
                    std::vector<const ManifestEntry*>* downloads, std::vector<const ManifestEntry*>* kept_partials) {
  std::map<std::string, ManifestFolder> folders;
  const std::vector<const ListedFile*> listed = ListManifestFolders(manifest, &folders, kept_partials);
  for (size_t i = 0; i < manifest.entries.size(); ++i) {
    const ManifestEntry& entry = manifest.entries[i];
    worker_status.current_file.store(static_cast<uint32_t>(i + 1));
    const FileStamp& stamp = listed[i]->stamp;
    // Missing, a folder, or the wrong size: no need to read it to know it
    // must be fetched, so it counts as checked at once.
    if (!listed[i]->found || stamp.is_folder || stamp.size != entry.size) {
      downloads->push_back(&entry);
      context.progress->fetch_add(entry.size);
      continue;
    }
    std::string hash;
    // Most files of a warm check are vouched for: their local path is never needed.
    if (!VouchedFileHash(context, *cache, entry.path, stamp, &hash) &&
        !LocalFileHash(context, cache, entry.path, ExtendedPath(GameFilePath(entry.path)), stamp, &hash)) {
      if (context.cancel->load()) return false;
      downloads->push_back(&entry);  // present but unreadable: fetch a fresh copy
      continue;
    }
    if (hash != entry.hash) downloads->push_back(&entry);
  }
  return true;
}
