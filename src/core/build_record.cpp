/*
 * Finds the build record inside an executable's bytes and validates it. FindBuildRecord follows
 * the headers to the section table, picks the record's section and hands its first
 * kBuildRecordBytes bytes to ParseBuildRecord, which checks the fixed layout field by field. Both
 * return an empty string on success and a message otherwise, and out is written only after every
 * check has passed.
 */
#include "core/build_record.h"

namespace {

// Does no bounds check: the caller ensures that four bytes exist at offset. The bytes 00 04 00 00
// give 1024.
uint32_t Word(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  return value;
}

uint16_t HalfWord(std::string_view bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                               static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// PE layout: the DOS header points at "PE\0\0", then the 20-byte COFF
// header, the optional header, and the table of 40-byte section headers.
constexpr size_t kDosHeaderBytes = 64;
constexpr size_t kPeOffsetField = 0x3C;
constexpr size_t kCoffHeaderBytes = 20;
constexpr size_t kSectionHeaderBytes = 40;

}  // namespace

std::string ParseBuildRecord(std::string_view bytes, BuildRecord* out) {
  // Comes first because the fixed offsets read below rely on these 1024 bytes.
  if (bytes.size() < kBuildRecordBytes) return "its build record is cut short";
  if (bytes.substr(0, kBuildRecordMagic.size()) != kBuildRecordMagic)
    return "its build record section does not start with \"KORVAN-BUILD-REC\"";
  const uint32_t version = Word(bytes, 16);
  if (version != kBuildRecordVersion) {
    return "its build record has format version " + std::to_string(version) +
           "; this tool reads version " + std::to_string(kBuildRecordVersion);
  }
  const uint32_t key_length = Word(bytes, 20);
  const uint32_t url_length = Word(bytes, 24);
  // Bounding the URL length here keeps the later reads inside the record: at most 96 + 928 = 1024.
  if (key_length != kBuildRecordKeyChars || url_length == 0 ||
      url_length > kMaxBuildRecordUrlBytes || Word(bytes, 28) != 0) {
    return "its build record has impossible lengths (damaged)";
  }
  const std::string_view key = bytes.substr(kBuildRecordKeyOffset, kBuildRecordKeyChars);
  for (const char c : key) {
    if (!IsLowerHex(c)) return "its build record's key is not 64 lowercase hex digits (damaged)";
  }
  const std::string_view url = bytes.substr(kBuildRecordUrlOffset, url_length);
  for (const char c : url) {
    if (c <= ' ' || c > '~') return "its build record's URL holds a non-printable byte (damaged)";
  }
  // For a 20-byte URL, bytes 116 to 1023 must be zero.
  for (size_t i = kBuildRecordUrlOffset + url_length; i < kBuildRecordBytes; ++i) {
    if (bytes[i] != '\0') return "its build record has bytes after the URL (damaged)";
  }
  out->key_hex = std::string(key);
  out->base_url = std::string(url);
  return std::string();
}

std::string FindBuildRecord(std::string_view exe, BuildRecord* out) {
  const std::string not_exe = "is not a Windows executable";
  if (exe.size() < kDosHeaderBytes || exe.substr(0, 2) != "MZ") return not_exe;
  // Held in 64 bits so that adding to an offset near the 32-bit maximum does not wrap around.
  const uint64_t pe = Word(exe, kPeOffsetField);
  // The size test guards the substr, which throws past the end; with pe at 128 the file needs at
  // least 152 bytes.
  if (pe + 4 + kCoffHeaderBytes > exe.size() || exe.substr(pe, 4) != std::string_view("PE\0\0", 4))
    return not_exe;
  const uint64_t coff = pe + 4;
  const uint16_t section_count = HalfWord(exe, coff + 2);
  const uint16_t optional_bytes = HalfWord(exe, coff + 16);
  const uint64_t table = coff + kCoffHeaderBytes + optional_bytes;
  // Covers the whole table at once, so the loop can read any header without another check; 5
  // sections need 200 bytes.
  if (table + uint64_t{section_count} * kSectionHeaderBytes > exe.size()) return not_exe;

  // sizeof counts the final NUL, so all 8 bytes of the name are compared and ".korvan2" does not
  // match.
  const std::string_view wanted(kBuildRecordSection, sizeof kBuildRecordSection);  // NUL-padded
  size_t found = 0;
  std::string_view record;
  for (uint64_t i = 0; i < section_count; ++i) {
    const uint64_t header = table + i * kSectionHeaderBytes;
    if (exe.substr(header, wanted.size()) != wanted) continue;
    ++found;
    const uint64_t raw_size = Word(exe, header + 16);
    const uint64_t raw_offset = Word(exe, header + 20);
    if (raw_size < kBuildRecordBytes || raw_offset + kBuildRecordBytes > exe.size()) {
      return "has a build record section too small for a record (damaged)";
    }
    record = exe.substr(raw_offset, kBuildRecordBytes);
  }
  if (found == 0) {
    return "carries no build record (no \".korvan\" section): it is not a launcher built by "
           "this project, or one built before launchers carried their key and URL";
  }
  // The loop runs on after a match so that duplicates are refused here rather than the last one
  // winning.
  if (found > 1) return "has " + std::to_string(found) + " build record sections (damaged)";
  return ParseBuildRecord(record, out);
}
