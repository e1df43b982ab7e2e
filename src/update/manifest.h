#pragma once
// The signed list of the game client's files, as published in manifest.txt.
// Plain C++ over byte strings: no platform headers, so the publishing tool and
// fuzzers build it natively.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ManifestEntry {
  std::string hash;   // SHA-256 of the content: exactly 64 digits from "0123456789abcdef"
  uint64_t size = 0;  // bytes
  std::string path;   // relative, "/"-separated, 1 to 240 bytes, passes IsSafeManifestPath
  // The file's chunk index (chunk_list.h), objects/<chunks_hash> of
  // chunks_size bytes, from a "chunks" line; empty when the file has none
  // and is only ever fetched whole.
  std::string chunks_hash;
  uint64_t chunks_size = 0;
};

struct PatchManifest {
  std::string version;                 // free-form UTF-8; empty without a version line
  std::vector<ManifestEntry> entries;  // one per file line, in file order
  // The release key that may sign release records naming this manifest (64
  // lowercase hex digits) and its generation; empty and 0 without a
  // release-key line.
  std::string release_key;
  uint64_t release_key_generation = 0;
};

inline constexpr std::string_view kManifestHeader = "KORVAN-PATCH 1";
// "chunks HASH SIZE" right after a file line names that file's chunk index.
// Launchers built before chunk lists skip the line like any line of a kind
// they do not know, and fetch the file whole.
inline constexpr std::string_view kChunksLinePrefix = "chunks ";
inline constexpr size_t kMaxManifestPathBytes = 240;
// "release-key <64 lowercase hex digits> <generation>": the public half of
// the release key, and a number that a new release key gets higher than the
// one it replaces. Launchers built before release records ignore the line,
// like every line they do not know.
inline constexpr std::string_view kReleaseKeyPrefix = "release-key ";
// Generations are 1 to 999,999,999: room for a key a day for thousands of years.
inline constexpr uint64_t kMaxReleaseKeyGeneration = 999999999;

// Parses the manifest body exactly as downloaded (the bytes whose signature was
// checked). Succeeds when the first line is exactly the header, no file line is
// malformed, at most one release-key line is there and it is well formed, at
// least one entry was read and no two paths collide (see FindCollidingPaths).
// On failure *out holds whatever was read before the failing line and must be
// discarded. A chunks line gives the file line just before it its chunk
// index; one that is malformed, comes after anything else or repeats one is
// skipped, which only means that the file is fetched whole.
bool ParseManifest(std::string_view bytes, PatchManifest* out);

// Whether a manifest path can be used as a relative Windows path below the game
// folder: not absolute, no drive or stream, no climbing out, no names Windows
// would silently alter (trailing dot or space), printable ASCII only, no
// device names (IsWindowsDeviceName) and no name of the launcher's own
// partial files (IsPartialFileName) in any segment.
bool IsSafeManifestPath(std::string_view path);

// Whether one "/"-separated segment is a name Windows keeps for a device:
// CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9, in any letter case,
// alone or before an extension ("nul.txt", "Com1.tar.gz"); spaces between the
// name and the extension do not help ("nul .txt"). Written through "\\?\",
// such a file is one that Explorer can neither open nor delete.
bool IsWindowsDeviceName(std::string_view segment);

// Whether one segment ends in ".korpart" in any letter case: the launcher
// downloads every file through "NAME.korpart" beside it, so an entry of that
// name (or a folder of it) would be in the way of another entry's download.
bool IsPartialFileName(std::string_view segment);

// Whether two entries would name the same file or folder on Windows, whose
// file names ignore letter case: two paths equal ignoring ASCII case (an exact
// repeat included), or a path that is also a folder of another ("a" and "a/b").
// No folder could ever match such a manifest. On a collision the two paths go
// to *first and *second (either may be null).
bool FindCollidingPaths(const std::vector<ManifestEntry>& entries, std::string* first,
                        std::string* second);

// The leading run of decimal digits of a size token; 0 when there is none.
// A value too large for 64 bits reads as the largest one (no file has that size).
uint64_t ReadManifestSize(std::string_view token);

// Exactly 64 characters, each one of "0123456789abcdef".
bool IsLowerHexDigest(std::string_view hash);

// A decimal number of 1 to max_digits digits without a leading zero, and
// its value; false for anything else (signs, spaces, an empty token, "0").
bool ReadPositiveDecimal(std::string_view token, size_t max_digits, uint64_t* value);
