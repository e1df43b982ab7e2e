#pragma once
// Small stand-ins for Windows executables, for the tests of the build record
// reader and of the publishing tool's launcher checks: just the PE headers the
// reader follows and the sections asked for. Platform-free.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/build_record.h"

struct FakeSection {
  std::string name;  // at most 8 bytes
  std::string data;
};

inline void PutFakeWord(std::string& out, size_t offset, uint32_t value, size_t bytes = 4) {
  for (size_t i = 0; i < bytes; ++i) out[offset + i] = static_cast<char>(value >> (8 * i));
}

// "MZ", the PE signature at 64, a COFF header, a zeroed 240-byte PE32+
// optional header and the section table; section data at 512-byte steps.
inline std::string FakeExecutable(const std::vector<FakeSection>& sections) {
  constexpr size_t kPe = 64, kOptional = 240, kAlign = 512;
  const size_t table = kPe + 4 + 20 + kOptional;
  size_t data_at = (table + sections.size() * 40 + kAlign - 1) / kAlign * kAlign;
  std::string out(data_at, '\0');
  out[0] = 'M';
  out[1] = 'Z';
  PutFakeWord(out, 0x3C, kPe);
  out.replace(kPe, 4, std::string("PE\0\0", 4));
  PutFakeWord(out, kPe + 4, 0x8664, 2);
  PutFakeWord(out, kPe + 6, static_cast<uint32_t>(sections.size()), 2);
  PutFakeWord(out, kPe + 20, kOptional, 2);
  PutFakeWord(out, kPe + 24, 0x20B, 2);
  for (size_t i = 0; i < sections.size(); ++i) {
    const size_t header = table + i * 40;
    out.replace(header, sections[i].name.size(), sections[i].name);
    const size_t raw = (sections[i].data.size() + kAlign - 1) / kAlign * kAlign;
    PutFakeWord(out, header + 8, static_cast<uint32_t>(sections[i].data.size()));
    PutFakeWord(out, header + 16, static_cast<uint32_t>(raw));
    PutFakeWord(out, header + 20, static_cast<uint32_t>(data_at));
    out += sections[i].data;
    out.resize(data_at + raw, '\0');
    data_at += raw;
  }
  return out;
}

inline std::string RecordBytes(std::string_view key_hex, std::string_view base_url) {
  const BuildRecordImage image = MakeBuildRecord(key_hex, base_url);
  return std::string(reinterpret_cast<const char*>(image.bytes), sizeof image.bytes);
}

// A launcher built with this key and URL, as far as the reader can tell.
inline std::string FakeLauncher(std::string_view key_hex, std::string_view base_url) {
  return FakeExecutable({{".text", std::string(700, '\xCC')},
                         {".korvan", RecordBytes(key_hex, base_url)},
                         {".rsrc", "resources"}});
}
