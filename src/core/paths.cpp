#include "core/paths.h"

#include <windows.h>
#include <shlobj.h>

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

bool CreateFolderTree(const std::wstring& path) {
  const int rc = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  return rc == ERROR_SUCCESS || rc == ERROR_ALREADY_EXISTS || rc == ERROR_FILE_EXISTS;
}
