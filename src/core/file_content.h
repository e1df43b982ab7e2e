#pragma once
// Whole-file reads and atomic whole-file replacement for the small files the
// launcher reads and keeps (configuration, cache, language and text files).
#include <cstddef>
#include <string>

enum class FileReadResult {
  kRead,     // *bytes holds the whole file
  kMissing,  // neither the file nor its folder exists
  kFailed,   // it may exist but could not be read (locked, denied, an I/O error, too large)
};

// Reads the whole file when it is at most max_bytes long.
FileReadResult ReadFileContent(const std::wstring& path, size_t max_bytes, std::string* bytes);

// The temporary file beside a target that ReplaceFileContent writes first.
// A process killed during the replace leaves it behind.
std::wstring ReplacementTempPath(const std::wstring& path);

// Writes the bytes to a temporary file beside the target, flushed to disk,
// and then moves it over the target in one step. On any failure the target
// keeps its old content (or stays absent) and no temporary file is left.
bool ReplaceFileContent(const std::wstring& path, const std::string& bytes);
