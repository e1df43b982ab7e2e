#pragma once
// The launcher's news and links files, read by the launcher's own parsers the
// way a player's launcher will read them, so an operator hears about a
// mistake before the players see the built-in cards instead of the news.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kNewsPath = "launcher/news.txt";
inline constexpr const char* kLinksPath = "launcher/links.txt";

struct PatchFileInfo {
  std::string path;  // manifest path
  uint64_t size = 0;
};

// What one content file holds, as the caller found it in the patch.
struct ContentFile {
  std::string path;   // its manifest path (in whatever letter case the patch has it)
  std::string bytes;  // its first kMaxTextFileBytes + 1 bytes
};

struct ContentReport {
  std::vector<std::string> warnings;  // what the players will not see as the file means it
  std::vector<std::string> notes;     // what they will see, and lines the launcher ignores
};

// The manifest path of the news or links file among the patch's files (the
// launcher opens it on Windows, which ignores letter case); empty if none.
std::string FindContentPath(const std::vector<PatchFileInfo>& files, const char* wanted);

// Checks both files; a missing file (nullopt) is stated as a note. files
// lists the whole patch, for the pictures the news names.
ContentReport CheckContentFiles(const std::vector<PatchFileInfo>& files,
                                const std::optional<ContentFile>& news,
                                const std::optional<ContentFile>& links);

// Reads up to kMaxTextFileBytes + 1 bytes of an open file (enough to tell
// the launcher would refuse it as too large). false with *error on a fault.
bool ReadContentBytes(int fd, std::string* bytes, std::string* error);
