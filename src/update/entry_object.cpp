/*
 * Parses entry text by shrinking a view from the front: the header, the manifest line, then the
 * signature line, after which nothing may remain. Results gather in a local entry that is copied
 * out only on full success, so refused input leaves the caller's value untouched. The writer emits
 * the same layout but checks neither hashes nor sizes.
 */
#include "update/entry_object.h"

#include "update/manifest.h"
#include "update/patch_limits.h"

namespace {

// One line "KEY HASH SIZE" with the LF that ends it, taken off the front of *rest.
bool TakeObjectLine(std::string_view* rest, std::string_view key, uint64_t max_size,
                    ObjectName* out) {
  const size_t end = rest->find('\n');
  if (end == std::string_view::npos) return false;
  std::string_view line = rest->substr(0, end);
  *rest = rest->substr(end + 1);
  // The length test comes first, which keeps line[key.size()] in range.
  if (line.size() < key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != ' ')
    return false;
  line = line.substr(key.size() + 1);
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || !IsLowerHexDigest(line.substr(0, space))) return false;
  // A second space would land in this part and fail the digit test.
  const std::string_view size = line.substr(space + 1);
  // Digits only, no leading zero, and short enough that the value cannot wrap.
  if (size.empty() || size.size() > 19 || size[0] == '0') return false;
  // Nineteen digits reach at most 9999999999999999999, below the 64-bit maximum of
  // 18446744073709551615.
  uint64_t value = 0;
  for (char c : size) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > max_size) return false;
  out->hash = std::string(line.substr(0, space));
  out->size = value;
  return true;
}

}  // namespace

bool ParseEntryObject(std::string_view bytes, PatchEntry* out) {
  if (bytes.size() > kEntryCapBytes) return false;
  if (bytes.substr(0, kEntryHeader.size()) != kEntryHeader) return false;
  std::string_view rest = bytes.substr(kEntryHeader.size());
  if (rest.empty() || rest[0] != '\n') return false;
  rest = rest.substr(1);
  PatchEntry entry;
  if (!TakeObjectLine(&rest, "manifest", kManifestCapBytes, &entry.manifest) ||
      !TakeObjectLine(&rest, "signature", kSignatureCapBytes, &entry.signature) || !rest.empty())
    return false;
  *out = entry;
  return true;
}

std::string EntryObjectText(const PatchEntry& entry) {
  // The final LF is required, since TakeObjectLine refuses a line without one.
  return std::string(kEntryHeader) + "\nmanifest " + entry.manifest.hash + " " +
         std::to_string(entry.manifest.size) + "\nsignature " + entry.signature.hash + " " +
         std::to_string(entry.signature.size) + "\n";
}

std::string ObjectPath(std::string_view hash) {
  return std::string(kObjectsFolder) + "/" + std::string(hash);
}
