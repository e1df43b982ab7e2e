/*
 * Keeps each chunk list as a file named by a content digest. Loading and keeping both refuse a
 * name that is not a digest before building a path from it, and the clean-up goes by file name
 * alone, without opening a list.
 */
#include "update/chunk_store.h"

#include <windows.h>

#include "content/text_file.h"
#include "core/file_content.h"
#include "core/paths.h"
#include "update/manifest.h"

std::wstring KeptChunkListFolder() { return PathJoin(ConfigDir(), L"launcher_chunks"); }

namespace {

std::wstring KeptListPath(const std::string& file_hash) {
  return PathJoin(KeptChunkListFolder(), Utf8ToWide(file_hash));
}

}  // namespace

bool LoadKeptChunkList(const std::string& file_hash, ChunkList* list) {
  // The digest becomes a file name, so this check keeps separators and dots out of the path.
  if (!IsLowerHexDigest(file_hash)) return false;
  std::string bytes;
  return ReadFileContent(KeptListPath(file_hash), kChunkListCapBytes, &bytes) == FileReadResult::kRead &&
         ParseChunkList(bytes, list);
}

bool KeepChunkList(const std::string& file_hash, const ChunkList& list) {
  if (!IsLowerHexDigest(file_hash)) return false;
  // The result is not looked at here: without the folder, the write below fails and reports it.
  CreateFolderTree(KeptChunkListFolder());
  return ReplaceFileContent(KeptListPath(file_hash), ChunkListBytes(list));
}

void ForgetChunkListsBut(const std::set<std::string>& file_hashes) {
  const std::wstring folder = KeptChunkListFolder();
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileExW(PathJoin(folder, L"*").c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name;
    // A non-ASCII character becomes '?', which no digest contains, so such a file is deleted too,
    // under its real wide name.
    for (const wchar_t* c = found.cFileName; *c; ++c) name += *c < 0x80 ? static_cast<char>(*c) : '?';
    if (file_hashes.count(name) == 0) DeleteFileW(PathJoin(folder, found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}
