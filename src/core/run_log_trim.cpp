/*
 * Cuts a log down to a byte budget by scanning forward from the earliest position that fits to the
 * first line that starts a run. The first line beginning met on the way is kept as the fallback
 * for when no run starts there.
 */
#include "core/run_log_trim.h"

#include <cctype>

namespace {

// "hh:mm:ss.mmm [pid] start " at the line's beginning.
bool IsRunStart(const std::string& log, size_t at) {
  static const char kLayout[] = "dd:dd:dd.ddd [";
  size_t i = at;
  for (const char* p = kLayout; *p; ++p, ++i) {
    if (i >= log.size()) return false;
    const unsigned char c = static_cast<unsigned char>(log[i]);
    if (*p == 'd' ? !std::isdigit(c) : c != static_cast<unsigned char>(*p)) return false;
  }
  const size_t close = log.find("] ", i);
  // The brackets must hold at least one character, and the loop below accepts digits only.
  if (close == std::string::npos || close == i) return false;
  for (size_t j = i; j < close; ++j)
    if (!std::isdigit(static_cast<unsigned char>(log[j]))) return false;
  return log.compare(close + 2, 6, "start ") == 0;
}

}  // namespace

std::string KeepLastRuns(const std::string& log, size_t budget) {
  if (log.size() <= budget) return log;
  const size_t earliest = log.size() - budget;  // no kept line may begin before this
  size_t first_line = std::string::npos;       // the first whole line that fits
  // With 100 bytes and a budget of 40 the scan starts at 60, which counts as a line start only if
  // byte 59 is a newline.
  for (size_t at = earliest; at < log.size(); ++at) {
    const bool line_start = at == 0 || log[at - 1] == '\n';
    if (!line_start) continue;
    if (first_line == std::string::npos) first_line = at;
    if (IsRunStart(log, at)) return log.substr(at);
  }
  return first_line == std::string::npos ? std::string() : log.substr(first_line);
}
