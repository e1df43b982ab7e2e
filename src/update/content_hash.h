#pragma once
// SHA-256 as the update engine writes it everywhere: 64 lowercase hex digits,
// compared as plain strings. Platform-free; the worker streams downloads
// through Sha256Stream, the publishing tool hashes files in memory. The
// digest comes from OpenSSL's libcrypto, which picks the CPU's SHA
// instructions when it has them; libsodium does the rest of the cryptography.
#include <sodium.h>

#include <cstddef>
#include <string>
#include <string_view>

// Lowercase hexadecimal, two digits per byte, high nibble first.
std::string ToHex(const unsigned char* bytes, size_t count);

// One-shot digest of bytes in memory.
std::string Sha256Hex(std::string_view bytes);

// Incremental digest: begin, add each block as it is read or received, finish.
// The state is the library's, held here as plain bytes so that only
// content_hash.cpp sees the library's header.
struct Sha256Stream {
  alignas(8) unsigned char state[112];
};
void Sha256Begin(Sha256Stream* stream);
void Sha256Add(Sha256Stream* stream, const void* data, size_t size);
std::string Sha256FinishHex(Sha256Stream* stream);  // the stream must be begun again to reuse
inline constexpr size_t kSha256Bytes = 32;
void Sha256Finish(Sha256Stream* stream, unsigned char digest[kSha256Bytes]);  // the same, as bytes

// The digest of empty input, handy for comparisons and tests.
inline constexpr std::string_view kEmptySha256Hex =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
