#pragma once
// The background update run. The interface starts it when the window is
// created and again for a repair; it never waits for it.

// Starts a run on a detached thread unless one is running. Returns whether it started.
bool StartWorker();

// Asks the next run to hash every file again and starts it, unless a run is
// in progress (then nothing happens).
void StartRepair();
