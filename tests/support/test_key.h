#pragma once
// The development signing key, read from tests/keys at test time so that its
// secret lives in one file only. Platform-free: used by native and Windows tests.
#include <sodium.h>

#include <cstdio>
#include <string>

struct TestSigningKey {
  bool loaded = false;
  unsigned char secret[crypto_sign_SECRETKEYBYTES] = {};
  std::string public_hex;  // 64 lowercase digits
};

inline TestSigningKey LoadTestSigningKey() {
  TestSigningKey key;
  std::string path = KORVAN_TEST_SOURCE_DIR "/tests/keys/test_patch_key.secret";
  std::FILE* file = std::fopen(path.c_str(), "rb");
#ifdef _WIN32
  // Under Wine the Unix source folder is reachable through drive Z:.
  if (!file) file = std::fopen(("Z:" + path).c_str(), "rb");
#endif
  if (!file) return key;
  char text[200] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  size_t decoded = 0;
  if (n < 128 || sodium_hex2bin(key.secret, sizeof key.secret, text, 128, nullptr, &decoded,
                                nullptr) != 0 ||
      decoded != sizeof key.secret)
    return key;
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  crypto_sign_ed25519_sk_to_pk(public_key, key.secret);
  char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
  sodium_bin2hex(hex, sizeof hex, public_key, sizeof public_key);
  key.public_hex = hex;
  key.loaded = true;
  return key;
}

// The manifest.sig text for the bytes: 128 lowercase digits, nothing else.
inline std::string SignHex(const TestSigningKey& key, const std::string& bytes) {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), key.secret);
  char hex[2 * crypto_sign_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, signature, sizeof signature);
  return hex;
}
