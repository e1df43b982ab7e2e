#include "window/ui_state.h"

UiState ui;

double NowSeconds() { return static_cast<double>(GetTickCount64()) / 1000.0; }
