#pragma once
// The launcher's build record: the patch public key and base URL a launcher
// executable was built with, in a fixed layout in a section of its own, so
// the publishing tool can tell exactly which server and key a launcher it is
// about to ship will trust. Platform-free: the launcher carries the record,
// the tool reads it.
//
// The record is the whole raw content of the PE section ".korvan"
// (kBuildRecordBytes bytes, little-endian numbers):
//
//   offset  size  field
//        0    16  magic "KORVAN-BUILD-REC"
//       16     4  format version, 1
//       20     4  key length, always 64
//       24     4  URL length, 1 to kMaxBuildRecordUrlBytes
//       28     4  zero
//       32    64  patch public key, lowercase hex
//       96   928  patch base URL, printable ASCII, zero after its length
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kBuildRecordMagic = "KORVAN-BUILD-REC";
inline constexpr char kBuildRecordSection[] = ".korvan";
inline constexpr uint32_t kBuildRecordVersion = 1;
inline constexpr size_t kBuildRecordBytes = 1024;
inline constexpr size_t kBuildRecordKeyChars = 64;
inline constexpr size_t kBuildRecordKeyOffset = 32;
inline constexpr size_t kBuildRecordUrlOffset = 96;
inline constexpr size_t kMaxBuildRecordUrlBytes = kBuildRecordBytes - kBuildRecordUrlOffset;

struct BuildRecordImage {
  unsigned char bytes[kBuildRecordBytes];
};

namespace build_record_detail {
constexpr void PutWord(BuildRecordImage& image, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i)
    image.bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}
constexpr void PutText(BuildRecordImage& image, size_t offset, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    image.bytes[offset + i] = static_cast<unsigned char>(text[i]);
}
}  // namespace build_record_detail

// The record's bytes for a key and URL. The caller checks the lengths (the
// launcher's build does so at compile time); too long a text is cut to fit.
constexpr BuildRecordImage MakeBuildRecord(std::string_view key_hex, std::string_view base_url) {
  using namespace build_record_detail;
  BuildRecordImage image{};
  key_hex = key_hex.substr(0, kBuildRecordKeyChars);
  base_url = base_url.substr(0, kMaxBuildRecordUrlBytes);
  PutText(image, 0, kBuildRecordMagic);
  PutWord(image, 16, kBuildRecordVersion);
  PutWord(image, 20, static_cast<uint32_t>(key_hex.size()));
  PutWord(image, 24, static_cast<uint32_t>(base_url.size()));
  PutText(image, kBuildRecordKeyOffset, key_hex);
  PutText(image, kBuildRecordUrlOffset, base_url);
  return image;
}

struct BuildRecord {
  std::string key_hex;   // 64 lowercase hex digits
  std::string base_url;  // as the launcher's build was given it
};

// Checks one record's bytes. Empty when they are a valid record (then *out
// holds it); otherwise what is wrong with them.
std::string ParseBuildRecord(std::string_view bytes, BuildRecord* out);

// Finds the record in the bytes of a whole Windows executable: the PE
// headers are followed to the one section named ".korvan". Empty on success;
// otherwise why the file has no usable record ("is not a Windows executable",
// "carries no build record", ...), to follow the file's name in a message.
std::string FindBuildRecord(std::string_view executable, BuildRecord* out);
