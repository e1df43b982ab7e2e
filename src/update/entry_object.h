#pragma once
// entry.txt, the one object of a patch whose bytes change when a release is
// switched or rolled back. It names the release's manifest and signature by
// their SHA-256, so both are then fetched under immutable names
// ("objects/<digest>") that any cache may keep for ever. It is not signed and
// need not be: whatever it names must still pass the digest and signature
// checks, so a stale or forged entry can only point at bytes that are
// refused or at a release that was really published.
//
// Format, strict, LF line ends, every line ending in LF, nothing else:
//   KORVAN-ENTRY 1
//   manifest <64 lowercase hex digits> <size in decimal>
//   signature <64 lowercase hex digits> <size in decimal>
// Sizes have no leading zeros; the manifest's is 1 to kManifestCapBytes, the
// signature's 1 to kSignatureCapBytes. Platform-free.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kEntryHeader = "KORVAN-ENTRY 1";
inline constexpr std::string_view kEntryFileName = "entry.txt";
inline constexpr std::string_view kObjectsFolder = "objects";
// Far above the three lines' 170 bytes, so the cap never refuses a valid entry.
inline constexpr size_t kEntryCapBytes = 1024;

struct ObjectName {
  std::string hash;   // SHA-256, 64 lowercase hex digits
  uint64_t size = 0;  // bytes
};

struct PatchEntry {
  ObjectName manifest;
  ObjectName signature;
};

// True when the bytes are exactly one entry in the format above.
bool ParseEntryObject(std::string_view bytes, PatchEntry* out);

// The text ParseEntryObject reads back as `entry`.
std::string EntryObjectText(const PatchEntry& entry);

// The path of an object below the patch root: "objects/<hash>".
std::string ObjectPath(std::string_view hash);
