#include "update/manifest.h"

#include <limits>
#include <unordered_map>

#include "core/ascii_text.h"
#include "update/chunk_list.h"
#include "update/patch_limits.h"

namespace {

constexpr std::string_view kVersionPrefix = "version ";
constexpr std::string_view kFilePrefix = "file ";

// Byte-level rules that hold for the path as a whole; segments come after.
bool IsAllowedPathByte(unsigned char c) {
  if (c < 0x20 || c > 0x7E) return false;  // control bytes, DEL, everything non-ASCII
  switch (c) {
    case '\\': case ':': case '"': case '*': case '<': case '>': case '?': case '|':
      return false;
    default:
      return true;
  }
}

bool IsSafeSegment(std::string_view segment) {
  if (segment.empty()) return false;  // "//", leading or trailing "/"
  if (segment == "." || segment == "..") return false;
  const char last = segment.back();
  if (last == ' ' || last == '.') return false;  // Windows would strip these and open another name
  return !IsWindowsDeviceName(segment) && !IsPartialFileName(segment);
}

// "chunks HASH SIZE": a digest and a size without leading zeros that a
// chunk index can have.
bool ReadChunksLine(std::string_view line, std::string* hash, uint64_t* size) {
  line.remove_prefix(kChunksLinePrefix.size());
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || !IsLowerHexDigest(line.substr(0, space))) return false;
  uint64_t value = 0;
  if (!ReadPositiveDecimal(line.substr(space + 1), 19, &value) || value > kChunkIndexCapBytes) return false;
  hash->assign(line.substr(0, space));
  *size = value;
  return true;
}

// One later line (already without its LF). Returns false only for a malformed
// file line; every other kind of line is accepted and may be ignored.
// *after_file says whether the line before was a file line.
bool ParseLine(std::string_view line, PatchManifest* out, bool* after_file) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const bool follows_file = *after_file;
  *after_file = false;
  if (line.starts_with(kVersionPrefix)) {
    out->version.assign(line.substr(kVersionPrefix.size()));
    return true;
  }
  if (line.starts_with(kChunksLinePrefix)) {
    std::string hash;
    uint64_t size = 0;
    if (follows_file && ReadChunksLine(line, &hash, &size)) {
      out->entries.back().chunks_hash = std::move(hash);
      out->entries.back().chunks_size = size;
    }
    return true;
  }
  if (line.starts_with(kReleaseKeyPrefix)) {
    // One key per release, spelled one way: what the launcher trusts
    // records by is never a guess between two lines.
    if (!out->release_key.empty()) return false;
    const std::string_view rest = line.substr(kReleaseKeyPrefix.size());
    const size_t space = rest.find(' ');
    uint64_t generation = 0;
    if (space == std::string_view::npos || !IsLowerHexDigest(rest.substr(0, space)) ||
        !ReadPositiveDecimal(rest.substr(space + 1), 9, &generation))
      return false;
    out->release_key.assign(rest.substr(0, space));
    out->release_key_generation = generation;
    return true;
  }
  if (line.size() < kFilePrefix.size() || !line.starts_with(kFilePrefix)) return true;

  if (line.size() <= kFilePrefix.size()) return false;
  const size_t hash_end = line.find(' ', kFilePrefix.size());
  if (hash_end == std::string_view::npos) return false;
  const size_t size_end = line.find(' ', hash_end + 1);
  if (size_end == std::string_view::npos) return false;

  const std::string_view hash = line.substr(kFilePrefix.size(), hash_end - kFilePrefix.size());
  const std::string_view size = line.substr(hash_end + 1, size_end - hash_end - 1);
  const std::string_view path = line.substr(size_end + 1);
  if (!IsLowerHexDigest(hash) || !IsSafeManifestPath(path)) return false;

  ManifestEntry entry;
  entry.hash.assign(hash);
  entry.size = ReadManifestSize(size);
  entry.path.assign(path);
  out->entries.push_back(std::move(entry));
  *after_file = true;
  return true;
}

}  // namespace

bool FindCollidingPaths(const std::vector<ManifestEntry>& entries, std::string* first,
                        std::string* second) {
  const auto report = [&](const std::string& a, const std::string& b) {
    if (first) *first = a;
    if (second) *second = b;
    return true;
  };
  std::unordered_map<std::string, const std::string*> files;  // folded path -> its entry's path
  files.reserve(entries.size());
  for (const ManifestEntry& entry : entries) {
    const auto added = files.emplace(LowerAscii(entry.path), &entry.path);
    if (!added.second) return report(*added.first->second, entry.path);
  }
  // Every folder of every path, looked up among the files: "a" and "a/b" are
  // found from "a/b" whatever their order in the manifest.
  for (const ManifestEntry& entry : entries) {
    const std::string folded = LowerAscii(entry.path);
    for (size_t slash = folded.find('/'); slash != std::string::npos; slash = folded.find('/', slash + 1)) {
      const auto found = files.find(folded.substr(0, slash));
      if (found != files.end()) return report(*found->second, entry.path);
    }
  }
  return false;
}

uint64_t ReadManifestSize(std::string_view token) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t value = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') break;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

bool IsLowerHexDigest(std::string_view hash) {
  if (hash.size() != 64) return false;
  for (const char c : hash) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool ReadPositiveDecimal(std::string_view token, size_t max_digits, uint64_t* value) {
  if (token.empty() || token.size() > max_digits || token.size() > 19 || token[0] == '0') return false;
  uint64_t read = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return false;
    read = read * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = read;
  return true;
}

bool IsWindowsDeviceName(std::string_view segment) {
  std::string_view stem = segment.substr(0, segment.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  if (stem.size() != 3 && stem.size() != 4) return false;
  const std::string name = LowerAscii(stem);
  if (name == "con" || name == "prn" || name == "aux" || name == "nul") return true;
  return name.size() == 4 && (name.compare(0, 3, "com") == 0 || name.compare(0, 3, "lpt") == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

bool IsPartialFileName(std::string_view segment) {
  return segment.size() >= kPartialSuffixUtf8.size() &&
         LowerAscii(segment.substr(segment.size() - kPartialSuffixUtf8.size())) == kPartialSuffixUtf8;
}

bool IsSafeManifestPath(std::string_view path) {
  if (path.empty() || path.size() > kMaxManifestPathBytes) return false;
  if (path.front() == '/' || path.back() == '/') return false;
  for (const char c : path) {
    if (!IsAllowedPathByte(static_cast<unsigned char>(c))) return false;
  }
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (!IsSafeSegment(path.substr(start, end - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool ParseManifest(std::string_view bytes, PatchManifest* out) {
  out->version.clear();
  out->entries.clear();
  out->release_key.clear();
  out->release_key_generation = 0;

  // The header keeps any CR: a CR LF header is 15 bytes and is refused.
  const size_t header_end = bytes.find('\n');
  const std::string_view header = bytes.substr(0, header_end);
  if (header != kManifestHeader) return false;
  if (header_end == std::string_view::npos) return false;  // header alone: no entries

  size_t start = header_end + 1;
  bool after_file = false;
  while (start < bytes.size()) {
    const size_t lf = bytes.find('\n', start);
    const size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    if (!ParseLine(bytes.substr(start, end - start), out, &after_file)) return false;
    start = end + 1;
  }
  return !out->entries.empty() && !FindCollidingPaths(out->entries, nullptr, nullptr);
}
