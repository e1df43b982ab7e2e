#pragma once
// Which processor a Windows executable or library is built for, from the
// first bytes of its file. Platform-free, so it is tested and fuzzed natively.
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr uint16_t kMachineI386 = 0x014C;
inline constexpr uint16_t kMachineAmd64 = 0x8664;

// How many of a file's first bytes PeMachine looks at: the header of every
// real image lies well inside them.
inline constexpr size_t kPeHeadBytes = 4096;

// The machine field of the image's file header ("MZ", then "PE\0\0" at the
// offset the DOS header names). 0 for anything else, a header outside the
// bytes given included.
uint16_t PeMachine(std::string_view head);
