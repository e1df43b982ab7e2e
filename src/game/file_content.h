#pragma once
// Whole-file reads and writes for the small files the launcher keeps for the
// game (valdor.cfg, locale.cfg).
#include <string>

enum class FileReadResult {
  kRead,     // *bytes holds the whole file
  kMissing,  // neither the file nor its folder exists
  kFailed,   // it may exist but could not be read (locked, denied, an I/O error)
};

FileReadResult ReadFileContent(const std::wstring& path, std::string* bytes);

// Writes the bytes to a temporary file beside the target, flushed to disk,
// and then moves it over the target in one step. On any failure the target
// keeps its old content (or stays absent) and no temporary file is left.
bool ReplaceFileContent(const std::wstring& path, const std::string& bytes);
