// Stands in for the game client in the demo: shows how the launcher started
// it (arguments and working folder) and notes the same in stand_in_started.txt.
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/scoped_file.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring args;
  for (int i = 1; argv && i < argc; ++i) args += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
  if (argv) LocalFree(argv);
  const bool from_launcher = args == L"--kor-launcher";

  if (const ScopedFile note(_wfopen(L"stand_in_started.txt", L"wt")); note.file)
    fwprintf(note.file, L"arguments: %ls\nfolder: %ls\n", args.c_str(), folder);
  std::wstring text = L"Korvan.exe (demo stand-in) is running.\n\nArguments: " +
                      (args.empty() ? std::wstring(L"(none)") : args) + L"\nFolder: " + folder +
                      (from_launcher ? L"\n\nStarted by the launcher." : L"\n\nNot started by the launcher.");
  MessageBoxW(nullptr, text.c_str(), L"Korvan", MB_OK | MB_ICONINFORMATION);
  return 0;
}
