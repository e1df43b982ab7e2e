#pragma once
// The publisher's key pair on disk. The secret key file holds the 64-byte
// libsodium Ed25519 secret key as 128 lowercase hex digits and LF; the public
// key file holds the 32-byte public key as 64 lowercase hex digits and LF,
// the text that goes into the launcher's KORVAN_PATCH_PUBLIC_KEY.
// No message of this tool ever contains a byte of the secret key file.
#include <sodium.h>

#include <string>

// Wiped when it goes out of scope.
struct SecretKey {
  unsigned char bytes[crypto_sign_SECRETKEYBYTES] = {};
  // Where the key file lives, so a publish can make sure the key file itself
  // is never among the files it serves (copies of it are found by their
  // bytes, key_copy_scan.h).
  unsigned long long file_device = 0;
  unsigned long long file_inode = 0;
  SecretKey() = default;
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  ~SecretKey() { sodium_memzero(bytes, sizeof bytes); }
};

inline constexpr const char* kSecretKeyFileName = "patch_key.secret";
inline constexpr const char* kPublicKeyFileName = "patch_key.public";

// Reads and checks a secret key file: the exact format, and that its public
// half belongs to its seed (a damaged file would sign manifests that no
// launcher accepts). Warns when the file is readable by group or others.
bool LoadSecretKey(const std::string& path, SecretKey* key, std::string* error);

// The 64 lowercase hex digits of the public half.
std::string PublicKeyHex(const SecretKey& key);

// Exactly 64 lowercase hex digits, the form the launcher's build accepts.
bool IsPublicKeyHex(const std::string& text);

// Makes a new key pair and writes both files into folder (created with mode
// 0700 if missing). Refuses when either file exists; the secret key file is
// created with mode 0600 and never replaced.
bool WriteNewKeyPair(const std::string& folder, std::string* public_hex, std::string* error);
