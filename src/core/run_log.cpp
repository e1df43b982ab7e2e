/*
 * Appends timestamped lines to a log file in the config folder, opening and closing the file for
 * each line. One mutex covers formatting, clock and write, so lines from different threads of this
 * process neither mix nor swap their times. LogText reduces wide text to ASCII before it reaches
 * the narrow formatter, and SystemErrorText passes the system's message through it.
 */
#include "core/run_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/paths.h"
#include "core/scoped_file.h"

namespace {
std::mutex log_mutex;
}

std::string LogText(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= 0x20 && c < 0x7F) {
      narrow += static_cast<char>(c);
      continue;
    }
    narrow += '?';
    // Both halves of a valid pair share one "?"; a lone half gets its own.
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    if (pair) ++i;
  }
  return narrow;
}

void RunLog(const char* format, ...) {
  std::lock_guard<std::mutex> lock(log_mutex);
  char message[512];
  va_list args;
  va_start(args, format);
  // A message too long for the buffer is cut to 511 characters and still logged; only a negative
  // result means formatting failed.
  const int n = vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (n < 0) {
    // A wide argument the narrowing conversion cannot represent makes the
    // formatter give up; keep the line with the bare format so the event
    // itself is not lost.
    snprintf(message, sizeof message, "%s (unprintable argument)", format);
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::wstring path = PathJoin(ConfigDir(), L"launcher_log.txt");
  const ScopedFile log(_wfopen(path.c_str(), L"at"));
  if (!log.file) return;
  fprintf(log.file, "%02d:%02d:%02d.%03d [%lu] %s\n", now.wHour, now.wMinute, now.wSecond,
          now.wMilliseconds, GetCurrentProcessId(), message);
}

std::string SystemErrorText(unsigned long error) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::wstring text = length && words ? std::wstring(words, length) : std::wstring();
  // FormatMessageW allocated this buffer, so it is freed here, after its text was copied.
  if (words) LocalFree(words);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  std::string line = "error " + std::to_string(error);
  if (!text.empty()) line += " (" + LogText(text) + ")";
  return line;
}
