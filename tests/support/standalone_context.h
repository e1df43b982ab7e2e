#pragma once
// A worker context with flags of its own, for code that calls a run's
// low-level steps outside a run: unit tests, tools and benchmarks. Counters
// are left out (null); whoever wants them points the context at some.
#include <atomic>
#include <cstdint>

#include "update/worker_context.h"

struct StandaloneContext {
  std::atomic<uint64_t> progress{0};
  std::atomic<bool> cancel{false};
  WorkerContext context{&progress, &cancel, nullptr};
  StandaloneContext() = default;
  StandaloneContext(const StandaloneContext&) = delete;
  StandaloneContext& operator=(const StandaloneContext&) = delete;
};
