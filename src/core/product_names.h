#pragma once
// The product's own names, which the start-up, the game start and the
// options panel share. Down here rather than in startup.h, so that game code
// needs nothing from the layer that runs the process.

// The window title, also the caption of every message box.
inline constexpr wchar_t kWindowTitle[] = L"Korvan - Resurgent 2026";
inline constexpr wchar_t kVersionLabel[] = L"v2.0";
inline constexpr wchar_t kGameExecutable[] = L"Korvan.exe";
