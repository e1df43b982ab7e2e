// Stands in for Korvan.exe: notes how it was started into
// fake_game_record.txt beside itself and exits.
//   line 1: the working folder; then one line per argument after the program
// UTF-8, LF line ends.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

}  // namespace

int wmain() {
  wchar_t module[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring folder(module, n);
  folder = folder.substr(0, folder.find_last_of(L"\\/"));

  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::string record = Utf8(cwd) + "\n";
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; ++i) record += Utf8(argv[i]) + "\n";
  if (argv) LocalFree(argv);

  // Written under another name and renamed, so the test never reads half a record.
  const std::wstring part = folder + L"\\fake_game_record.part";
  HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok) return 1;
  return MoveFileExW(part.c_str(), (folder + L"\\fake_game_record.txt").c_str(), MOVEFILE_REPLACE_EXISTING)
             ? 0
             : 1;
}
