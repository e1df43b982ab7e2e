#pragma once
// The main window's procedure: paints on every tick of its one timer, turns
// mouse and keys into UiState changes and clicks, lets the top strip drag
// the window, and reacts to the update worker's completion.
#include <windows.h>

inline constexpr UINT_PTR kInterfaceTimerId = 1;
inline constexpr UINT kFramePeriodMs = 33;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
