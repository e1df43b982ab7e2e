#include "game/pe_machine.h"

#include <gtest/gtest.h>

#include <string>

#include "support/small_pe.h"

TEST(PeMachine, ReadsTheMachineOnlyOfAWholeHeader) {
  const std::string amd64 = SmallPe(kMachineAmd64);
  std::string lfanew_past_end = amd64;
  lfanew_past_end[0x3C] = '\xFF';
  lfanew_past_end[0x3F] = '\xFF';  // 0xFF0000FF: an offset far beyond the bytes
  std::string lfanew_zero = amd64;
  lfanew_zero[0x3C] = '\0';
  std::string not_pe = amd64;
  not_pe[0x81] = 'X';
  struct Case {
    const char* name;
    std::string head;
    uint16_t machine;
  };
  const Case cases[] = {
      {"64-bit x86", amd64, kMachineAmd64},
      {"32-bit x86", SmallPe(kMachineI386), kMachineI386},
      {"another machine is reported as it is", SmallPe(0xAA64), 0xAA64},
      {"header right after the DOS header", SmallPe(kMachineI386, 0x40), kMachineI386},
      {"offset naming the DOS header itself", lfanew_zero, 0},
      {"cut inside the machine field", amd64.substr(0, 0x85), 0},
      {"cut right after the machine field", amd64.substr(0, 0x86), kMachineAmd64},
      {"cut before the offset field", amd64.substr(0, 0x3F), 0},
      {"offset beyond the bytes", lfanew_past_end, 0},
      {"no PE signature", not_pe, 0},
      {"no MZ", "ZM" + amd64.substr(2), 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PeMachine(c.head), c.machine);
  }
}
