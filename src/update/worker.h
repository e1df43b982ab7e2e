#pragma once
// The background update run. The interface starts it when the window is
// created and again for a repair; it never waits for it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/worker_context.h"
#include "update/worker_status.h"

#include "update/worker_transfers.h"  // worker_transfers, for tests that run both ways

// The connect phase (entry object, manifest, signature) ends as offline once
// this long has passed, however slowly the server answers, so the player can
// play. Each request also has its own, longer bounds.
inline constexpr uint32_t kManifestPhaseDeadlineMs = 30000;
// Where entry.txt names a manifest that is not kept yet, the deadline grows
// by the time its bytes take at this rate, so that a large manifest still
// arrives over a slow link (4 MiB at 64 KiB/s is a minute more); a trickling
// server stays bounded all the same.
inline constexpr uint32_t kSlowLinkBytesPerSecond = 65536;
// The deadline in force: kManifestPhaseDeadlineMs, lowered only by tests.
extern uint32_t manifest_phase_deadline_ms;
// The moment (Unix time, UTC) release records are judged at: 0, the system
// clock, except in tests that fix it.
extern int64_t release_clock_override;

// config\launcher_manifest.txt and .sig: the last manifest and signature that
// verified on a server with a release record or an entry object, so an
// unchanged release costs one small request per start.
std::wstring KeptManifestPath();
std::wstring KeptSignaturePath();

// What whoever starts a run gives it.
struct WorkerStart {
  WorkerReport report;                 // where the run's end is posted
  WorkerCounters* counters = nullptr;  // counted into by the run when given; must outlive it
  // The patch server, ending in "/patch/": the build constant for the
  // launcher, a test's own server for tests that run the worker in-process.
  std::wstring base_url;
  // What the run is, for its first log line: "at start", "try again"; a
  // repair names itself.
  const char* name = "at start";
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

#include "update/game_file_path.h"  // GameFilePath, for the worker's callers
