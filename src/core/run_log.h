#pragma once
#include <string>
#include <string_view>

// Appends one line "hh:mm:ss.mmm [pid] message" to config\launcher_log.txt.
// Callable from both threads; never reports a failure. Wide text goes in as
// LogText(...) with "%s", never as "%ls": the formatter's own narrowing ends
// the line at the first character it cannot represent.
void RunLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Wide text as log text: printable ASCII as it is, every other character (a
// surrogate pair counts as one) a single "?", so a folder named in Turkish or
// Chinese still gives the whole line, and a line end inside the text cannot
// split the line.
std::string LogText(std::wstring_view text);

// "error 2 (The system cannot find the file specified.)": the code and the
// system's own words for it, in the system's language, for a log line.
std::string SystemErrorText(unsigned long error);
