#pragma once

// Appends one line "hh:mm:ss.mmm [pid] message" to config\launcher_log.txt.
// Callable from both threads; never reports a failure.
void RunLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
