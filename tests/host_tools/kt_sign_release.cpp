// Signs a release record for the manifest.txt and manifest.sig of a release
// folder with any sequence and expiry, for tests that need one the tool
// would never issue (expired, older, signed by another key). Prints it.
// Usage: kt_sign_release RELEASE_DIR SECRET_KEY_FILE SEQUENCE EXPIRES
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "update/content_hash.h"
#include "update/release_record.h"

namespace {

bool ReadAll(const std::string& path, std::string* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || sodium_init() < 0) return 2;
  std::string manifest, signature, key_text;
  const std::string folder = argv[1];
  if (!ReadAll(folder + "/manifest.txt", &manifest) || !ReadAll(folder + "/manifest.sig", &signature) ||
      !ReadAll(argv[2], &key_text) || key_text.size() < 128)
    return 1;
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  size_t decoded = 0;
  if (sodium_hex2bin(secret, sizeof secret, key_text.data(), 128, nullptr, &decoded, nullptr) != 0 ||
      decoded != sizeof secret)
    return 1;
  const PatchEntry names{{Sha256Hex(manifest), manifest.size()}, {Sha256Hex(signature), signature.size()}};
  const std::string signed_text = ReleaseRecordSignedText(std::strtoull(argv[3], nullptr, 10),
                                                          std::strtoll(argv[4], nullptr, 10), names);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(signed_text.data()),
                       signed_text.size(), secret);
  sodium_memzero(secret, sizeof secret);
  std::fputs(ReleaseRecordText(signed_text, ToHex(sig, sizeof sig)).c_str(), stdout);
  return 0;
}
