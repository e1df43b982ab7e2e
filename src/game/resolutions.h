#pragma once
// The screen resolutions the options panel offers. The list itself is a
// function of the display's modes (resolutions.cpp, platform-free); reading
// the modes from the system lives in resolutions_win.cpp.
#include <cstdint>
#include <vector>

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
};

struct DisplayResolution {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const DisplayResolution&) const = default;
};

// No duplicate pairs; ordered by width * 10000 + height, largest first.
using ResolutionList = std::vector<DisplayResolution>;

// Modes of at least 800 x 600 at 32 bits per pixel or more, each pair once,
// plus the configured pair whatever its size, sorted.
ResolutionList BuildResolutionList(const std::vector<DisplayMode>& modes, int32_t configured_width,
                                   int32_t configured_height);

// Built once by LoadGameOptions; read by the options panel by size and index.
// Interface thread only.
extern ResolutionList resolution_list;

// Every mode of the primary display, in the system's order, until the first
// index the enumeration rejects.
std::vector<DisplayMode> PrimaryDisplayModes();
