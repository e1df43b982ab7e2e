// entry.txt. The format has exactly one spelling per entry, so whatever
// parses must be written back byte for byte, and name digests and sizes
// that the later checks can take as they are.
#include <string>

#include "fuzz_support.h"
#include "update/entry_object.h"
#include "update/manifest.h"
#include "update/patch_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = FuzzBytes(data, size);
  PatchEntry entry;
  if (ParseEntryObject(text, &entry)) {
    FUZZ_CHECK(EntryObjectText(entry) == text);
    FUZZ_CHECK(IsLowerHexDigest(entry.manifest.hash) && IsLowerHexDigest(entry.signature.hash));
    FUZZ_CHECK(entry.manifest.size >= 1 && entry.manifest.size <= kManifestCapBytes);
    FUZZ_CHECK(entry.signature.size >= 1 && entry.signature.size <= kSignatureCapBytes);
  }
  return 0;
}
