#pragma once
#include <windows.h>

#include <cstddef>

inline constexpr wchar_t kSingleInstanceMutex[] = L"Korvan_Launcher_Single";
inline constexpr wchar_t kWindowClassName[] = L"KorvanLauncher2";

// The whole life of the launcher process; returns its exit code.
int RunLauncher(HINSTANCE instance, int show_command);

// Trims the log when it is larger than this many bytes, before the first
// line: its last runs are kept whole in half as many bytes. A log larger
// than kRunLogReadLimit, or one that cannot be rewritten, is deleted.
inline constexpr long long kRunLogLimit = 200000;
inline constexpr size_t kRunLogReadLimit = 16 * 1024 * 1024;
void TrimRunLog();

// Deletes the temporary copies that a launcher killed while it replaced one
// of its files in config left behind. Called once this launcher is the only
// one, so no save in progress loses its copy.
void RemoveSaveLeftovers();
