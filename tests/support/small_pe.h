#pragma once
// The smallest file that reads as a Windows image of one machine: a DOS
// header naming where the PE signature is, the signature and the machine
// field of the file header after it. Enough for every check that looks at
// an image's kind; nothing can load it.
#include <cstdint>
#include <string>

inline std::string SmallPe(uint16_t machine, uint32_t pe_offset = 0x80) {
  std::string bytes(pe_offset + 24, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  for (int i = 0; i < 4; ++i) bytes[0x3C + i] = static_cast<char>((pe_offset >> (8 * i)) & 0xFF);
  bytes.replace(pe_offset, 4, std::string("PE\0\0", 4));
  bytes[pe_offset + 4] = static_cast<char>(machine & 0xFF);
  bytes[pe_offset + 5] = static_cast<char>(machine >> 8);
  return bytes;
}
