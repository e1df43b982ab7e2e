/*
 * Counts files and bytes in a caller-owned ProgressMeter and reports them on standard error.
 * StartProgress must come first, since it resets the counts and takes the start time; each Add
 * call then raises a count and prints only when the interval has passed. On a terminal the line
 * stays open, so other output needs BreakProgressLine first, as the summary does.
 */
#include "progress_meter.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "tool_output.h"

namespace {

constexpr double kTerminalInterval = 0.25;
constexpr double kLogInterval = 5.0;

// Monotonic time, so setting the wall clock cannot distort intervals or rates.
double NowSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Gives 0.0 when no time has passed instead of dividing by zero; 52428800 bytes in 2 s give 25.0.
double MiBPerSecond(uint64_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds : 0.0;
}

void PrintNow(ProgressMeter* meter, double now) {
  meter->last_print_seconds = now;
  const double elapsed = now - meter->start_seconds;
  // The carriage return redraws over the old line, and the closing escape erases the tail of a
  // longer one.
  std::fprintf(stderr, "%skorvan-patch: %s %llu/%llu files, %s of %s, %.1f MiB/s%s",
               meter->terminal ? "\r" : "", meter->verb,
               static_cast<unsigned long long>(meter->files_done),
               static_cast<unsigned long long>(meter->files_total),
               ByteCountText(meter->bytes_done).c_str(),
               ByteCountText(meter->bytes_total).c_str(), MiBPerSecond(meter->bytes_done, elapsed),
               meter->terminal ? "\x1b[K" : "\n");
  meter->line_open = meter->terminal;
  std::fflush(stderr);
}

void MaybePrint(ProgressMeter* meter) {
  const double now = NowSeconds();
  const double interval = meter->terminal ? kTerminalInterval : kLogInterval;
  if (now - meter->last_print_seconds >= interval) PrintNow(meter, now);
}

}  // namespace

void StartProgress(ProgressMeter* meter, const char* verb, uint64_t files, uint64_t bytes) {
  *meter = ProgressMeter();
  meter->verb = verb;
  meter->files_total = files;
  meter->bytes_total = bytes;
  meter->start_seconds = NowSeconds();
  // Holds the first progress line back for a full interval.
  meter->last_print_seconds = meter->start_seconds;
  meter->terminal = isatty(STDERR_FILENO) == 1;
}

void AddProgressBytes(ProgressMeter* meter, uint64_t bytes) {
  meter->bytes_done += bytes;
  MaybePrint(meter);
}

void AddProgressFile(ProgressMeter* meter) {
  ++meter->files_done;
  MaybePrint(meter);
}

void BreakProgressLine(ProgressMeter* meter) {
  // With no open line nothing is written, so repeated calls add no blank lines.
  if (!meter->line_open) return;
  std::fputc('\n', stderr);
  meter->line_open = false;
}

double ProgressSeconds(const ProgressMeter& meter) { return NowSeconds() - meter.start_seconds; }

void PrintProgressSummary(ProgressMeter* meter, const char* what) {
  BreakProgressLine(meter);
  const double elapsed = ProgressSeconds(*meter);
  ToolNote("%s %llu files, %s in %.2f s (%.1f MiB/s)", what,
           static_cast<unsigned long long>(meter->files_done),
           ByteCountText(meter->bytes_done).c_str(), elapsed,
           MiBPerSecond(meter->bytes_done, elapsed));
}
