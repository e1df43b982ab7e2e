// manifest.sig's text. A text that decodes is 128 hex digits and nothing but
// line ends and spaces after them, and its bytes written as hex are those
// digits; verification never fails any other way than by saying no.
#include <sodium.h>

#include <string>

#include "fuzz_support.h"
#include "update/signature.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return sodium_init() < 0 ? 1 : 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = FuzzBytes(data, size);
  unsigned char signature[kSignatureBytes];
  if (DecodeSignatureText(text, signature)) {
    FUZZ_CHECK(text.size() >= 2 * kSignatureBytes);
    FUZZ_CHECK(text.substr(2 * kSignatureBytes).find_first_not_of("\r\n ") == std::string_view::npos);
    char hex[2 * kSignatureBytes + 1];
    sodium_bin2hex(hex, sizeof hex, signature, kSignatureBytes);
    for (size_t i = 0; i < 2 * kSignatureBytes; ++i) {
      char c = text[i];
      if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
      FUZZ_CHECK(c == hex[i]);
    }
  }
  // The input as both the manifest and its signature: no input reaches the
  // check's inside except through the two decoders above.
  VerifyManifestSignature(text, text);
  return 0;
}
