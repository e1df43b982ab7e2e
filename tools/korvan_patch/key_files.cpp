/*
 * Reads, checks and writes Ed25519 key pairs kept as small hex text files. Both readers go the
 * same way: open, confirm a regular file, pull the text into a self-wiping SecretText through
 * ReadSmallFile, strip one line end, then check length and digits. LoadSecretKey goes on to decode
 * the key and derive its public half again, while WriteNewKeyPair produces both files in the same
 * format and flushes them and their folder to disk. Failures return false with a message in
 * *error.
 */
#include "key_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fd_holder.h"
#include "tool_output.h"
#include "update/content_hash.h"

namespace {

constexpr size_t kSecretHexDigits = 2 * crypto_sign_SECRETKEYBYTES;
constexpr size_t kPublicHexDigits = 2 * crypto_sign_PUBLICKEYBYTES;

bool IsLowerHex(const char* text, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Holds the raw file text; wiped when it goes out of scope.
struct SecretText {
  // 128 digits plus CR LF make 130 bytes, so a valid file leaves room in these 132. The spare also
  // holds the NUL that sodium_bin2hex appends when a key is written, before a line feed replaces
  // it.
  char bytes[kSecretHexDigits + 4] = {};
  size_t size = 0;
  SecretText() = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { sodium_memzero(bytes, sizeof bytes); }
};

// Reads on to the end of the file, since one read may return less than asked. The end must be seen
// with room left: 131 bytes pass, while 132 fill the buffer and count as too long. The error is
// only the end of a sentence; callers put the file name before it.
bool ReadSmallFile(int fd, SecretText* text, std::string* error) {
  for (;;) {
    const size_t room = sizeof text->bytes - text->size;
    if (room == 0) {
      *error = "is too long to be a secret key file";
      return false;
    }
    const ssize_t got = read(fd, text->bytes + text->size, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = "cannot be read: " + ErrnoText(errno);
      return false;
    }
    if (got == 0) return true;
    text->size += static_cast<size_t>(got);
  }
}

// write may take only part of the data, so the loop goes on from where it stopped.
bool WriteAllAndSync(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return fsync(fd) == 0;
}

// fsync on a file covers its contents; the new name lives in the folder, which needs its own fsync
// to survive a crash.
bool SyncFolder(const std::string& folder) {
  FdHolder dir;
  dir.fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return dir.fd >= 0 && fsync(dir.fd) == 0;
}

}  // namespace

bool LoadSecretKey(const std::string& path, SecretKey* key, std::string* error) {
  const std::string name = "secret key file " + Quoted(path);
  FdHolder file;
  file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) {
    *error = name + " cannot be opened: " + ErrnoText(errno);
    return false;
  }
  struct stat info;
  // fstat looks at the file already open, so the check, the read and the recorded device and inode
  // all concern the same file.
  if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = name + " is not a regular file";
    return false;
  }
  SecretText text;
  std::string read_error;
  if (!ReadSmallFile(file.fd, &text, &read_error)) {
    *error = name + " " + read_error;
    return false;
  }
  size_t digits = text.size;
  // LF goes first, then CR, so 130 bytes ending in CR LF become 129 and then 128. A second line
  // end stays and fails the length check.
  if (digits > 0 && text.bytes[digits - 1] == '\n') --digits;
  if (digits > 0 && text.bytes[digits - 1] == '\r') --digits;
  if (digits != kSecretHexDigits || !IsLowerHex(text.bytes, digits)) {
    *error = name + " is not a secret key: it must hold exactly " +
             std::to_string(kSecretHexDigits) +
             " lowercase hex digits and a line end (as written by korvan-patch keygen)";
    return false;
  }
  size_t decoded = 0;
  if (sodium_hex2bin(key->bytes, sizeof key->bytes, text.bytes, digits, nullptr, &decoded,
                     nullptr) != 0 ||
      decoded != sizeof key->bytes) {
    *error = name + " cannot be decoded";
    return false;
  }
  // libsodium keeps the secret key as 32 seed bytes followed by 32 public bytes. Deriving the pair
  // again from the seed shows whether the stored public half matches; the hex checks alone would
  // let a changed digit through.
  unsigned char seed[crypto_sign_SEEDBYTES];
  unsigned char derived_public[crypto_sign_PUBLICKEYBYTES];
  SecretKey derived_secret;
  crypto_sign_ed25519_sk_to_seed(seed, key->bytes);
  crypto_sign_seed_keypair(derived_public, derived_secret.bytes, seed);
  sodium_memzero(seed, sizeof seed);
  if (sodium_memcmp(derived_public, key->bytes + crypto_sign_SEEDBYTES,
                    sizeof derived_public) != 0) {
    *error = name + " is damaged: its public half does not belong to its secret half";
    return false;
  }
  key->file_device = info.st_dev;
  key->file_inode = info.st_ino;
  // Mode 0640 & 077 gives 040 and warns; 0600 gives 0. The key still loads either way.
  if ((info.st_mode & 077) != 0) {
    ToolNote("warning: %s can be read by other users (mode %04o); chmod 600 it", name.c_str(),
             static_cast<unsigned>(info.st_mode & 07777));
  }
  return true;
}

std::string PublicKeyHex(const SecretKey& key) {
  return ToHex(key.bytes + crypto_sign_SEEDBYTES, crypto_sign_PUBLICKEYBYTES);
}

bool IsPublicKeyHex(const std::string& text) {
  return text.size() == kPublicHexDigits && IsLowerHex(text.data(), text.size());
}

bool ReadPublicKeyArgument(const std::string& argument, std::string* public_hex, std::string* error) {
  // Digits are tried first, so a file whose name is itself 64 hex digits is opened only when given
  // with a folder, as in ./NAME.
  if (IsPublicKeyHex(argument)) {
    *public_hex = argument;
    return true;
  }
  const std::string name = Quoted(argument);
  FdHolder file;
  file.fd = open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  struct stat info;
  if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = name + " is neither 64 lowercase hex digits nor a public key file" +
             (file.fd < 0 ? " (" + ErrnoText(errno) + ")" : std::string());
    return false;
  }
  SecretText text;  // it may be a secret key given by mistake: wiped all the same
  std::string read_error;
  if (!ReadSmallFile(file.fd, &text, &read_error)) {
    *error = name + " " + read_error;
    return false;
  }
  size_t digits = text.size;
  if (digits > 0 && text.bytes[digits - 1] == '\n') --digits;
  if (digits > 0 && text.bytes[digits - 1] == '\r') --digits;
  // Comes before the general length test, which would also refuse 128 digits but without saying
  // which file to give instead.
  if (digits == kSecretHexDigits && IsLowerHex(text.bytes, digits)) {
    *error = name + " is a secret key file; give the public one (keygen wrote it beside, ending "
                    "in .public)";
    return false;
  }
  if (digits != kPublicHexDigits || !IsLowerHex(text.bytes, digits)) {
    *error = name + " is not a public key file: it must hold exactly " +
             std::to_string(kPublicHexDigits) + " lowercase hex digits and a line end";
    return false;
  }
  public_hex->assign(text.bytes, digits);
  return true;
}

bool WriteNewKeyPair(const std::string& folder, const KeyFileNames& names, std::string* public_hex,
                     std::string* error) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot create folder " + Quoted(folder) + ": " + ErrnoText(errno);
    return false;
  }
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = Quoted(folder) + " is not a folder";
    return false;
  }
  const std::string secret_path = folder + "/" + names.secret;
  const std::string public_path = folder + "/" + names.public_key;
  for (const std::string* path : {&secret_path, &public_path}) {
    // lstat makes even a dangling link count as taken, and an error other than ENOENT also stops,
    // since absence is then unproven.
    if (lstat(path->c_str(), &info) == 0 || errno != ENOENT) {
      *error = Quoted(*path) + " already exists; keygen never replaces a key (move it away "
               "first if you really mean to make a new one)";
      return false;
    }
  }

  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  SecretKey secret;
  crypto_sign_keypair(public_key, secret.bytes);
  *public_hex = ToHex(public_key, sizeof public_key);

  {
    FdHolder file;
    // O_EXCL refuses a file that appeared since the lstat check, and mode 0600 applies from
    // creation, before any digit is written.
    file.fd = open(secret_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file.fd < 0) {
      *error = "cannot create " + Quoted(secret_path) + ": " + ErrnoText(errno);
      return false;
    }
    SecretText text;
    sodium_bin2hex(text.bytes, sizeof text.bytes, secret.bytes, sizeof secret.bytes);
    text.bytes[kSecretHexDigits] = '\n';
    // The umask can only take bits away, but a mode set explicitly survives
    // any umask and any ACL default the folder might carry.
    const bool written = fchmod(file.fd, 0600) == 0 &&
                         WriteAllAndSync(file.fd, text.bytes, kSecretHexDigits + 1);
    if (!written) {
      const int saved = errno;
      unlink(secret_path.c_str());
      *error = "cannot write " + Quoted(secret_path) + ": " + ErrnoText(saved);
      return false;
    }
  }
  {
    FdHolder file;
    file.fd = open(public_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const std::string line = *public_hex + "\n";
    if (file.fd < 0 || !WriteAllAndSync(file.fd, line.data(), line.size())) {
      const int saved = errno;
      // Removed only if the open here succeeded; after EEXIST the file is one this call did not
      // make.
      if (file.fd >= 0) unlink(public_path.c_str());
      // Both files or neither: a lone secret key is a key nobody knows how to trust.
      unlink(secret_path.c_str());
      *error = "cannot write " + Quoted(public_path) + ": " + ErrnoText(saved);
      return false;
    }
  }
  if (!SyncFolder(folder)) {
    *error = "cannot flush folder " + Quoted(folder) + " to disk: " + ErrnoText(errno);
    return false;
  }
  return true;
}
