// Signs arbitrary manifest bytes with a secret key file, for tests that need
// a validly signed manifest the publishing tool would never write (an
// upper-case digest, hand-made entries). Prints manifest.sig's content.
// Usage: kt_sign_manifest MANIFEST_FILE SECRET_KEY_FILE
#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 || sodium_init() < 0) return 2;
  std::ifstream manifest_file(argv[1], std::ios::binary);
  std::ifstream key_file(argv[2], std::ios::binary);
  if (!manifest_file || !key_file) return 1;
  const std::string manifest((std::istreambuf_iterator<char>(manifest_file)), std::istreambuf_iterator<char>());
  std::string key_hex;
  std::getline(key_file, key_hex);
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  size_t decoded = 0;
  if (sodium_hex2bin(secret, sizeof secret, key_hex.data(), key_hex.size(), nullptr, &decoded, nullptr) != 0 ||
      decoded != sizeof secret)
    return 1;
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(manifest.data()),
                       manifest.size(), secret);
  sodium_memzero(secret, sizeof secret);
  char hex[crypto_sign_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, signature, sizeof signature);
  std::printf("%s\n", hex);
  return 0;
}
