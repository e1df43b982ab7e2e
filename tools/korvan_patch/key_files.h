#pragma once
// The publisher's key pairs on disk: the patch key, which signs manifests and
// whose public half is built into the launcher (KORVAN_PATCH_PUBLIC_KEY), and
// the release key, which signs release records on the patch server and
// whose public half each manifest names. The secret key file holds the
// 64-byte libsodium Ed25519 secret key as 128 lowercase hex digits and LF;
// the public key file holds the 32-byte public key as 64 lowercase hex
// digits and LF. No message of this tool ever contains a byte of a secret
// key file.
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
inline constexpr const char* kReleaseSecretKeyFileName = "release_key.secret";
inline constexpr const char* kReleasePublicKeyFileName = "release_key.public";

// The two file names of one kind of key pair.
struct KeyFileNames {
  const char* secret;
  const char* public_key;
};
inline constexpr KeyFileNames kPatchKeyFiles = {kSecretKeyFileName, kPublicKeyFileName};
inline constexpr KeyFileNames kReleaseKeyFiles = {kReleaseSecretKeyFileName, kReleasePublicKeyFileName};

// Reads and checks a secret key file: the exact format, and that its public
// half belongs to its seed (a damaged file would sign manifests that no
// launcher accepts). Warns when the file is readable by group or others.
bool LoadSecretKey(const std::string& path, SecretKey* key, std::string* error);

// The 64 lowercase hex digits of the public half.
std::string PublicKeyHex(const SecretKey& key);

// Exactly 64 lowercase hex digits, the form the launcher's build accepts.
bool IsPublicKeyHex(const std::string& text);

// A public key given on the command line as its 64 hex digits or as a file
// holding them (a public key file of keygen). A secret key file is refused
// by name, so that its digits never travel further than this check.
bool ReadPublicKeyArgument(const std::string& argument, std::string* public_hex, std::string* error);

// Makes a new key pair and writes both files into folder (created with mode
// 0700 if missing). Refuses when either file exists; the secret key file is
// created with mode 0600 and never replaced.
bool WriteNewKeyPair(const std::string& folder, const KeyFileNames& names, std::string* public_hex,
                     std::string* error);
