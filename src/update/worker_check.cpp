// The check phase: which manifest entries differ from the game folder.
#include <windows.h>

#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/ascii_text.h"
#include "core/paths.h"
#include "update/local_file_check.h"
#include "update/worker.h"
#include "update/worker_status.h"
#include "update/worker_steps.h"

namespace {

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

// A partial file outlives a launcher that was killed, or closed while its
// transfer could not be cut short. A new download would overwrite it, but
// beside a file that is up to date it would stay for ever. One listing per
// folder of the manifest rather than one call per entry: most entries have
// no partial file, and a big manifest lists far fewer folders than files.
void RemoveStalePartials(const PatchManifest& manifest) {
  // Folder as the manifest first spells it -> names listed in it. Windows
  // ignores letter case, so both are compared folded.
  std::map<std::string, std::pair<std::string, std::set<std::string>>> folders;
  for (const ManifestEntry& entry : manifest.entries) {
    const size_t cut = entry.path.rfind('/');
    const std::string folder = cut == std::string::npos ? std::string() : entry.path.substr(0, cut);
    auto& listed = folders[LowerAscii(folder)];
    if (listed.second.empty()) listed.first = folder;
    listed.second.insert(LowerAscii(entry.path.substr(cut == std::string::npos ? 0 : cut + 1)));
  }
  for (const auto& folder : folders) {
    const std::wstring local =
        ExtendedPath(folder.second.first.empty() ? launcher_paths.base_dir : GameFilePath(folder.second.first));
    WIN32_FIND_DATAW found;
    const std::wstring partials = PathJoin(local, L"*" + std::wstring(kPartialSuffix));
    HANDLE find = FindFirstFileExW(partials.c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (folder.second.second.count(ListedNameOfPartial(found.cFileName)))
        DeleteFileW(PathJoin(local, found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
}

}  // namespace

bool CheckGameFiles(const WorkerContext& context, const PatchManifest& manifest, HashCache* cache,
                    std::vector<const ManifestEntry*>* downloads) {
  RemoveStalePartials(manifest);
  uint32_t number = 0;
  for (const ManifestEntry& entry : manifest.entries) {
    worker_status.current_file.store(++number);
    const std::wstring local = ExtendedPath(GameFilePath(entry.path));
    FileStamp stamp;
    // Missing, a folder, or the wrong size: no need to read it to know it
    // must be fetched, so it counts as checked at once.
    if (!GetFileStamp(local, &stamp) || stamp.is_folder || stamp.size != entry.size) {
      downloads->push_back(&entry);
      context.progress->fetch_add(entry.size);
      continue;
    }
    std::string hash;
    if (!LocalFileHash(context, cache, entry.path, local, stamp, &hash)) {
      if (context.cancel->load()) return false;
      downloads->push_back(&entry);  // present but unreadable: fetch a fresh copy
      continue;
    }
    if (hash != entry.hash) downloads->push_back(&entry);
  }
  return true;
}
