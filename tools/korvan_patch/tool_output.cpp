/*
 * Turns values into text and prints it for the commands. Messages get the tool's prefix and go to
 * standard error, tables go to standard output, and the remaining helpers return strings that
 * callers put into either. Nothing is kept between calls.
 */
#include "tool_output.h"

#include <algorithm>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

void PrintLine(const char* format, va_list args) {
  std::fputs("korvan-patch: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}

}  // namespace

void ToolError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("korvan-patch: error: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

void ToolNote(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintLine(format, args);
  va_end(args);
}

std::string Quoted(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  // The unsigned type matters: byte 0xC3 gives digits 12 and 3, so it prints as \xc3, where a
  // signed char would index outside kDigits.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  out += '"';
  return out;
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::string ByteCountText(unsigned long long bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  char text[64];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu B", bytes);
    return text;
  }
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  // 1536 bytes become 1.5 and print as "1.50 KiB". The limit on unit keeps it inside kUnits, so
  // larger sizes stay in TiB.
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  std::snprintf(text, sizeof text, "%.2f %s", value, kUnits[unit]);
  return text;
}

void PrintTable(const std::vector<std::vector<std::string>>& rows,
                const std::vector<size_t>& right_aligned) {
  if (rows.empty()) return;
  // The first row fixes the number of columns: shorter rows are fine, and cells beyond that count
  // are not printed.
  std::vector<size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      const bool right =
          std::find(right_aligned.begin(), right_aligned.end(), i) != right_aligned.end();
      const std::string pad(widths[i] - row[i].size(), ' ');
      // A left-aligned last cell gets no padding.
      line += right ? pad + row[i] : row[i] + (i + 1 < row.size() ? pad : std::string());
      if (i + 1 < row.size()) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}
