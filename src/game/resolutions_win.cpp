#include <windows.h>

#include "game/resolutions.h"

ResolutionList resolution_list;

std::vector<DisplayMode> PrimaryDisplayModes() {
  std::vector<DisplayMode> modes;
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  for (DWORD index = 0; EnumDisplaySettingsW(nullptr, index, &mode); ++index) {
    modes.push_back({static_cast<int32_t>(mode.dmPelsWidth), static_cast<int32_t>(mode.dmPelsHeight),
                     static_cast<int32_t>(mode.dmBitsPerPel)});
  }
  return modes;
}
