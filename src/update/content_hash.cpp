#include "update/content_hash.h"

// The one-call interface (SHA256_Init, _Update, _Final), marked deprecated
// since OpenSSL 3.0 in favour of EVP, on purpose: it needs no library context,
// so it pulls only the digest and the CPU detection into the launcher, and it
// has no global state that the library's exit handler could tear down while
// the detached worker is still hashing. It is the same code EVP runs.
#define OPENSSL_API_COMPAT 0x10101000L
#include <openssl/sha.h>

#include <new>

static_assert(sizeof(SHA256_CTX) <= sizeof(Sha256Stream::state) &&
                  alignof(SHA256_CTX) <= alignof(Sha256Stream),
              "Sha256Stream must hold the library's SHA-256 state");

namespace {

SHA256_CTX* State(Sha256Stream* stream) { return reinterpret_cast<SHA256_CTX*>(stream->state); }

}  // namespace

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

void Sha256Begin(Sha256Stream* stream) { SHA256_Init(new (stream->state) SHA256_CTX); }

void Sha256Add(Sha256Stream* stream, const void* data, size_t size) {
  SHA256_Update(State(stream), data, size);
}

std::string Sha256FinishHex(Sha256Stream* stream) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_Final(digest, State(stream));
  return ToHex(digest, sizeof digest);
}

void Sha256Finish(Sha256Stream* stream, unsigned char digest[kSha256Bytes]) {
  static_assert(kSha256Bytes == SHA256_DIGEST_LENGTH, "SHA-256 digests are 32 bytes");
  SHA256_Final(digest, State(stream));
}
