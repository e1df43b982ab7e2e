#pragma once
// Progress of a long publish or verify on standard error: files and bytes
// hashed, and the rate. On a terminal one line is redrawn a few times a
// second; into a log file a line is written every few seconds instead.
#include <cstdint>

struct ProgressMeter {
  const char* verb = "";  // "publishing", "verifying"
  uint64_t files_total = 0;
  uint64_t bytes_total = 0;
  uint64_t files_done = 0;
  uint64_t bytes_done = 0;
  double start_seconds = 0;
  double last_print_seconds = 0;
  bool terminal = false;
  bool line_open = false;  // a redrawn line is on screen without its LF
};

void StartProgress(ProgressMeter* meter, const char* verb, uint64_t files, uint64_t bytes);
void AddProgressBytes(ProgressMeter* meter, uint64_t bytes);
void AddProgressFile(ProgressMeter* meter);
// Ends a redrawn line so that the next message starts on a line of its own.
void BreakProgressLine(ProgressMeter* meter);
// Seconds since StartProgress.
double ProgressSeconds(const ProgressMeter& meter);
// "N files, X in T s (R MiB/s)".
void PrintProgressSummary(ProgressMeter* meter, const char* what);
