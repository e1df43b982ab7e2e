/*
 * Keeps the shared interface state, and marks the close before DestroyWindow synchronously sends
 * WM_DESTROY.
 */
#include "window/ui_state.h"

#include "core/single_instance.h"

UiState ui;

double NowSeconds() { return static_cast<double>(GetTickCount64()) / 1000.0; }

void CloseLauncherWindow(HWND window) {
  MarkLauncherClosing();
  DestroyWindow(window);
}
