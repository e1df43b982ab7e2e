#include "core/paths.h"

#include <windows.h>

#include <vector>

#include "core/extended_path.h"

LauncherPaths launcher_paths;

std::wstring PathJoin(const std::wstring& left, const std::wstring& right) {
  if (left.empty()) return right;
  const wchar_t last = left.back();
  if (last == L'\\' || last == L'/') return left + right;
  return left + L'\\' + right;
}

std::wstring FileNamePart(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

void InitLauncherPaths() {
  wchar_t module[1040] = {};
  const DWORD n = GetModuleFileNameW(nullptr, module, 1040);
  std::wstring raw(module, n < 1040 ? n : 1039);
  wchar_t full[1040] = {};
  const DWORD m = GetFullPathNameW(raw.c_str(), 1040, full, nullptr);
  launcher_paths.exe_path = (m > 0 && m < 1040) ? std::wstring(full, m) : raw;
  const size_t cut = launcher_paths.exe_path.find_last_of(L"\\/");
  launcher_paths.base_dir =
      cut == std::wstring::npos ? std::wstring() : launcher_paths.exe_path.substr(0, cut);
  // A bare drive ("C:") would mean "current directory of drive C"; keep its root.
  if (launcher_paths.base_dir.size() == 2 && launcher_paths.base_dir[1] == L':')
    launcher_paths.base_dir += L'\\';
  SetCurrentDirectoryW(launcher_paths.base_dir.c_str());
}

std::wstring ConfigDir() { return PathJoin(launcher_paths.base_dir, L"config"); }

std::wstring ExtendedPath(const std::wstring& path) {
  if (IsExtendablePath(path)) return ExtendedLengthPath(path);
  // The wide call is not bound by the classic limit when the buffer is large enough.
  const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::vector<wchar_t> full(need);
  const DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return path;
  return ExtendedLengthPath(std::wstring(full.data(), got));
}

namespace {

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// The shell's folder creation refuses long and extended-length paths, so the
// tree is made here one folder at a time.
bool CreateFolderTree(const std::wstring& path) {
  const std::wstring full = ExtendedPath(path);
  if (IsFolder(full)) return true;
  // The root ("\\?\C:\" or "\\?\UNC\server\share\") exists or nothing can be
  // made; every folder after it is made in turn.
  size_t root_end = std::wstring::npos;
  if (full.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    root_end = full.find(L'\\', 8);
    if (root_end != std::wstring::npos) root_end = full.find(L'\\', root_end + 1);
  } else if (full.compare(0, 4, L"\\\\?\\") == 0) {
    root_end = full.find(L'\\', 4);
  }
  if (root_end != std::wstring::npos) {
    for (size_t cut = full.find(L'\\', root_end + 1); cut != std::wstring::npos; cut = full.find(L'\\', cut + 1))
      CreateDirectoryW(full.substr(0, cut).c_str(), nullptr);  // it may exist; the last one tells
  }
  CreateDirectoryW(full.c_str(), nullptr);
  return IsFolder(full);
}
