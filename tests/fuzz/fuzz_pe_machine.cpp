// The header of Korvan.exe and of a d3dx9_43.dll beside it. A machine is
// only ever read from inside the bytes, after "MZ" and a "PE\0\0" signature
// at the offset the DOS header names.
#include <cstring>

#include "fuzz_support.h"
#include "game/pe_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view head = FuzzBytes(data, size);
  const uint16_t machine = PeMachine(head);
  if (machine == 0) return 0;
  FUZZ_CHECK(size >= 0x40 && head.substr(0, 2) == "MZ");
  uint32_t offset = 0;
  std::memcpy(&offset, data + 0x3C, 4);  // little-endian, as the fuzzing host is
  FUZZ_CHECK(offset <= size && size - offset >= 6);
  FUZZ_CHECK(std::memcmp(data + offset, "PE\0\0", 4) == 0);
  FUZZ_CHECK((data[offset + 4] | (data[offset + 5] << 8)) == machine);
  return 0;
}
