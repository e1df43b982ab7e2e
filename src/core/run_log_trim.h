#pragma once
// What is kept of an oversized run log: its last runs, whole. No platform
// headers, so it is tested natively as well.
#include <cstddef>
#include <string>

// The longest tail of the log that begins with a run's first line (a
// "start ..." line in the log's layout) and holds at most `budget` bytes.
// When even the last run is longer, its last lines that fit, from a line's
// beginning; empty when no line fits.
std::string KeepLastRuns(const std::string& log, size_t budget);
