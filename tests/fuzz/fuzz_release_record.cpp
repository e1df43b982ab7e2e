// release.txt and launcher_release.txt. Each format has one spelling, so
// whatever parses must be written back byte for byte; and the decision on
// any bytes in the record's place must never lose the stored state: a
// refusal keeps it as it was, and only a record that names a manifest
// signed by the patch key could ever be accepted (none here is).
#include <sodium.h>

#include <string>

#include "fuzz_support.h"
#include "update/content_hash.h"
#include "update/release_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = FuzzBytes(data, size);
  ReleaseRecord record;
  if (ParseReleaseRecord(text, &record)) {
    const std::string hex =
        ToHex(reinterpret_cast<const unsigned char*>(record.signature.data()), record.signature.size());
    FUZZ_CHECK(ReleaseRecordText(record.signed_text, hex) == text);
    FUZZ_CHECK(ReleaseRecordSignedText(record.sequence, record.expires, record.names) == record.signed_text);
    FUZZ_CHECK(record.sequence >= 1 && record.expires >= 1);
  }
  ReleaseTrust trust;
  if (ParseReleaseTrust(text, &trust)) FUZZ_CHECK(ReleaseTrustText(trust) == text);

  static const ReleaseTrust kStored = [] {
    ReleaseTrust t;
    t.known = true;
    t.generation = 1;
    t.sequence = 7;
    t.expires = 1800000000;
    t.record_sha256 = std::string(64, 'c');
    return t;
  }();
  const std::string patch_key(64, '0');  // no fuzzed manifest is signed by it
  for (const ReleaseTrust& stored : {kStored, ReleaseTrust()}) {
    const ReleaseDecision d =
        DecideRelease(stored, ReleaseOffer{text, text, text}, patch_key, 1800000000);
    FUZZ_CHECK(d.verdict != ReleaseVerdict::kAccepted);
    FUZZ_CHECK(d.trust == stored && !d.trust_changed);
    FUZZ_CHECK(!d.reason.empty());
  }
  return 0;
}
