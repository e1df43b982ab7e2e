#pragma once
// The main window's procedure: paints on every tick of its one timer, turns
// mouse and keys into UiState changes and clicks, lets the top strip drag
// the window, and reacts to the update worker's completion.
#include <windows.h>

inline constexpr UINT_PTR kInterfaceTimerId = 1;
inline constexpr UINT kFramePeriodMs = 33;
// Posted to itself by the window as it is created: the update run at the start.
inline constexpr UINT WM_START_UPDATE = WM_APP + 3;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Composes the first frame while the window is still hidden, as a tick
// would, so the window is shown with its picture: its first paint only
// copies it.
void ComposeFirstFrame(HWND window);
