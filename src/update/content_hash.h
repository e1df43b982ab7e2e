#pragma once
// SHA-256 as the update engine writes it everywhere: 64 lowercase hex digits,
// compared as plain strings. Platform-free; the worker streams downloads
// through Sha256Stream, the publishing tool hashes files in memory.
#include <sodium.h>

#include <cstddef>
#include <string>
#include <string_view>

// Lowercase hexadecimal, two digits per byte, high nibble first.
std::string ToHex(const unsigned char* bytes, size_t count);

// One-shot digest of bytes in memory.
std::string Sha256Hex(std::string_view bytes);

// Incremental digest: begin, add each block as it is read or received, finish.
struct Sha256Stream {
  crypto_hash_sha256_state state;
};
void Sha256Begin(Sha256Stream* stream);
void Sha256Add(Sha256Stream* stream, const void* data, size_t size);
std::string Sha256FinishHex(Sha256Stream* stream);  // the stream must be begun again to reuse

// The digest of empty input, handy for comparisons and tests.
inline constexpr std::string_view kEmptySha256Hex =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
