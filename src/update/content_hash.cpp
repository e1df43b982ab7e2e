#include "update/content_hash.h"

std::string ToHex(const unsigned char* bytes, size_t count) {
  if (count == 0) return std::string();
  // sodium_bin2hex writes a terminating NUL after the 2 * count digits.
  std::string hex(count * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, count);
  hex.resize(count * 2);
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256Stream stream;
  Sha256Begin(&stream);
  Sha256Add(&stream, bytes.data(), bytes.size());
  return Sha256FinishHex(&stream);
}

void Sha256Begin(Sha256Stream* stream) { crypto_hash_sha256_init(&stream->state); }

void Sha256Add(Sha256Stream* stream, const void* data, size_t size) {
  crypto_hash_sha256_update(&stream->state, static_cast<const unsigned char*>(data), size);
}

std::string Sha256FinishHex(Sha256Stream* stream) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&stream->state, digest);
  return ToHex(digest, sizeof digest);
}
