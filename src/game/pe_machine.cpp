#include "game/pe_machine.h"

namespace {

constexpr size_t kNewHeaderOffsetField = 0x3C;  // e_lfanew of the DOS header

uint32_t ReadLittle(std::string_view bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = count; i > 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i - 1]);
  return value;
}

}  // namespace

uint16_t PeMachine(std::string_view head) {
  if (head.size() < kNewHeaderOffsetField + 4 || head.substr(0, 2) != "MZ") return 0;
  const uint32_t pe = ReadLittle(head, kNewHeaderOffsetField, 4);
  // The signature and the machine field after it must both lie in the bytes.
  if (pe > head.size() || head.size() - pe < 6) return 0;
  if (head.substr(pe, 4) != std::string_view("PE\0\0", 4)) return 0;
  return static_cast<uint16_t>(ReadLittle(head, pe + 4, 2));
}
