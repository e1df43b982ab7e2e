#pragma once
// The window's side of the update worker. The runs it starts report to the
// main window with WM_WORKER_DONE; what a run's end leads to (the relaunch
// after a self-update) and what a repair does to the bar happen here, on the
// interface thread. The worker itself knows no window.
#include <windows.h>

#include "update/worker.h"

// Posted by a run the window started. wParam: completion code (kDone*);
// lParam: files installed in this run.
inline constexpr UINT WM_WORKER_DONE = WM_APP + 2;

// A start that reports to main_window.
WorkerStart MainWindowRun();

// The repair button of the status panel and of the options panel: unless a
// run is in progress (then nothing happens), a run that hashes every file
// again starts, and the bar starts again from empty.
void RepairGame();

// "Try again" after an offline or failed run: an ordinary run, which trusts
// the hash cache, unless one is in progress. The bar goes on from where it
// stood.
void UpdateAgain();

// On completion code kDoneRelaunch: starts the new launcher and destroys the
// main window. Whether the start worked is not examined: this instance
// closes either way.
void Relaunch();
