#pragma once
// Messages and exit codes shared by the korvan-patch commands. Everything the
// tool says goes to standard error except what a script wants to capture: the
// public key from keygen and the problem list from verify.
#include <string>
#include <string_view>
#include <vector>

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // refused input, I/O error, or problems found
constexpr int kExitUsage = 2;   // bad command line

// "korvan-patch: " + message + LF on standard error.
void ToolError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ToolNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Bytes as a quoted, single-line text: printable ASCII as is, everything
// else (control bytes, UTF-8, a quote or backslash) as \xNN, so a hostile
// file name can neither hide itself nor move the terminal's cursor.
std::string Quoted(std::string_view bytes);

// errno as text, for the end of a message.
std::string ErrnoText(int error);

// Rows of columns on standard output, each column as wide as its widest
// cell, the columns numbered in right_aligned lined up on the right, no
// trailing spaces.
void PrintTable(const std::vector<std::vector<std::string>>& rows,
                const std::vector<size_t>& right_aligned);

// "1.50 GiB" style sizes for progress and summaries.
std::string ByteCountText(unsigned long long bytes);
