#pragma once
// What the low-level steps of a run (hashing, HTTP transfers, writing
// downloads) are handed instead of reaching for the shared status record:
// where their progress goes, what tells them to stop, and what a test wants
// counted. A run points it at worker_status; tools, tests and benchmarks at
// flags of their own.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Counted for whoever started a run; the launcher itself reads none of them.
struct WorkerCounters {
  std::atomic<uint32_t> files_hashed{0};  // HashFile calls, whatever their outcome
  std::atomic<uint32_t> cache_saves{0};   // launcher_cache.txt saves attempted
  // The path of every HashFile call, in order. Written by the one thread
  // that hashes; read once that thread has ended.
  std::vector<std::wstring> hashed_paths;
};

struct WorkerContext {
  std::atomic<uint64_t>* progress =
      nullptr;  // bytes hashed, vouched for or written are added; never reset here
  const std::atomic<bool>* cancel = nullptr;  // set by another thread: stop at the next look
  WorkerCounters* counters = nullptr;         // null: nothing is counted
  // A GetTickCount64 value past which every HTTP wait gives up, whatever
  // arrives meanwhile: one bound for a whole phase however slowly a server
  // trickles. 0: only the per-request bounds apply.
  uint64_t deadline_ms = 0;
};
