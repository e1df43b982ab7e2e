#pragma once
// How many files a run fetches at once.
#include <cstddef>

// The KORVAN_TRANSFERS build setting. 1 is one file at a time, each over a
// session of its own. Only written before a run starts, and only by tests
// that run both ways.
extern size_t worker_transfers;
