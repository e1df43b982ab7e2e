#pragma once
// The interface half of the process (window, message loop, shutdown): the
// one call from start-up (core/startup.cpp) up into the window layer.
#include <windows.h>

// Gets the single-instance mutex handle to close at shutdown; returns the
// process's exit code.
int RunInterface(HINSTANCE instance, int show_command, HANDLE instance_mutex);
