#pragma once
// The detached Ed25519 signature over manifest.txt. Platform-free, so the
// publishing tool checks what it signs with the same rules as the launcher.
#include <cstddef>
#include <string_view>

// The publisher's public key as built in: exactly 64 lowercase hex digits.
// Decoded again at every verification.
extern const char PatchPublicKey[];

inline constexpr size_t kSignatureBytes = 64;
inline constexpr size_t kPublicKeyBytes = 32;

// manifest.sig to the 64 signature bytes: 128 hex digits of either case,
// optionally followed by any run of LF, CR and space. Nothing else is allowed
// (no leading white space, separators, prefixes or second lines).
bool DecodeSignatureText(std::string_view text, unsigned char signature[kSignatureBytes]);

// A public key text of exactly 64 hex digits to its 32 bytes.
bool DecodePublicKeyHex(std::string_view key_hex, unsigned char key[kPublicKeyBytes]);

// Whether the manifest bytes, untouched, carry a valid signature by the key
// (given as 64 hex digits). Never says why it failed.
bool VerifyManifestSignatureWithKey(std::string_view manifest, std::string_view signature_text,
                                    std::string_view key_hex);

// The same against PatchPublicKey: the check the launcher makes.
bool VerifyManifestSignature(std::string_view manifest, std::string_view signature_text);
