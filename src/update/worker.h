#pragma once
// The background update run. The interface starts it when the window is
// created and again for a repair; it never waits for it.
#include <chrono>
#include <cstddef>
#include <string>

#include "update/worker_context.h"
#include "update/worker_status.h"

// Base URL of the patch server, ending in "/patch/": the build constant. It is
// written only before a run starts: the launcher never changes it, and tests
// that run the worker in-process point it at their own server.
extern std::wstring patch_base_url;

// Files a run fetches at once: the KORVAN_TRANSFERS build setting. 1 is one
// file at a time, each over a session of its own. Like patch_base_url, only
// written before a run starts, and only by tests that run both ways.
extern size_t worker_transfers;

// What whoever starts a run gives it.
struct WorkerStart {
  WorkerReport report;                 // where the run's end is posted
  WorkerCounters* counters = nullptr;  // counted into by the run when given; must outlive it
};

// Starts a run on a detached thread unless one is running. Returns whether it started.
bool StartWorker(const WorkerStart& start);

// Asks the next run to hash every file again and starts it, unless a run is
// in progress (then nothing happens). Returns whether the repair was asked
// for, that is whether no run was in progress.
bool StartRepair(const WorkerStart& start);

// Waits at most `limit` for the run in progress, if any, to end; true when no
// run is left. Used at shutdown once cancel_requested is set, so that a run
// closed mid-download can delete its partial file before the process ends.
bool WaitForWorkerToStop(std::chrono::milliseconds limit);

// The thread body of one run. Its whole result is in worker_status, in the
// game folder and in launcher_cache.txt; it reports through FinishWorker to
// the start's report,
// except when cancel_requested ends it while hashing or downloading. Its
// steps get a context that points at worker_status and the start's counters.
void Worker(WorkerStart start);

// The local path of a manifest path: base_dir, a backslash, the path with
// every "/" turned into a backslash. The manifest's path rules keep it inside
// base_dir.
std::wstring GameFilePath(const std::string& manifest_path);
