// Stands in for a new launcher version in self-update tests: records how it
// was started in "relaunched.txt" beside itself, then exits.
// The file holds two lines: "cwd=<working folder>" and "args=<arguments>".
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int, wchar_t**) {
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring record = module;
  record = record.substr(0, record.find_last_of(L'\\') + 1) + L"relaunched.txt";
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  // Everything after the program's own (possibly quoted) name.
  const wchar_t* args = GetCommandLineW();
  if (*args == L'"') {
    ++args;
    while (*args && *args != L'"') ++args;
    if (*args) ++args;
  } else {
    while (*args && *args != L' ') ++args;
  }
  while (*args == L' ') ++args;
  FILE* out = _wfopen(record.c_str(), L"wb");
  if (!out) return 1;
  std::fprintf(out, "cwd=%ls\nargs=%ls\n", cwd, args);
  std::fclose(out);
  return 0;
}
