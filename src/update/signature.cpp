/*
 * Checks a detached Ed25519 signature over the manifest bytes with libsodium. Key and signature
 * arrive as hex text and go through one strict decoder, and a failure in either ends the check as
 * false before the manifest is looked at.
 */
#include "update/signature.h"

#include <sodium.h>

#include "core/build_config.h"

const char PatchPublicKey[] = KORVAN_PATCH_PUBLIC_KEY_HEX;

namespace {

// Exactly `size` bytes from the hex text, or failure. No characters are
// ignored and no end pointer is taken, so any stray character is an error.
bool DecodeExactHex(std::string_view hex, unsigned char* out, size_t size) {
  size_t decoded = 0;
  if (sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &decoded, nullptr) != 0)
    return false;
  // Too short a text of whole hex pairs decodes without error: 126 digits give 63 bytes, which
  // only this comparison rejects for a signature. Too long a text has already failed for lack of
  // room.
  return decoded == size;
}

}  // namespace

bool DecodeSignatureText(std::string_view text, unsigned char signature[kSignatureBytes]) {
  // Only the view shrinks: 128 digits plus CR LF go from 130 characters to 128.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  return DecodeExactHex(text, signature, kSignatureBytes);
}

bool DecodePublicKeyHex(std::string_view key_hex, unsigned char key[kPublicKeyBytes]) {
  return DecodeExactHex(key_hex, key, kPublicKeyBytes);
}

bool VerifyManifestSignatureWithKey(std::string_view manifest, std::string_view signature_text,
                                    std::string_view key_hex) {
  unsigned char key[kPublicKeyBytes];
  if (!DecodePublicKeyHex(key_hex, key)) return false;
  unsigned char signature[kSignatureBytes];
  if (!DecodeSignatureText(signature_text, signature)) return false;
  // libsodium returns 0 for a valid signature and -1 otherwise.
  return crypto_sign_verify_detached(signature,
                                     reinterpret_cast<const unsigned char*>(manifest.data()),
                                     manifest.size(), key) == 0;
}

bool VerifyManifestSignature(std::string_view manifest, std::string_view signature_text) {
  return VerifyManifestSignatureWithKey(manifest, signature_text, PatchPublicKey);
}
