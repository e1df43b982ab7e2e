#include "game/resolutions.h"

#include <algorithm>

namespace {

// The order key; 64-bit so that absurd configured widths cannot overflow it.
int64_t SortKey(const DisplayResolution& r) { return int64_t{r.width} * 10000 + r.height; }

void AddUnique(ResolutionList* list, DisplayResolution resolution) {
  if (std::find(list->begin(), list->end(), resolution) == list->end()) list->push_back(resolution);
}

}  // namespace

ResolutionList BuildResolutionList(const std::vector<DisplayMode>& modes, int32_t configured_width,
                                   int32_t configured_height) {
  ResolutionList list;
  for (const DisplayMode& mode : modes) {
    // Refresh rate and the rest of a mode do not matter to the game.
    if (mode.width < 800 || mode.height < 600 || mode.bits_per_pixel < 32) continue;
    AddUnique(&list, {mode.width, mode.height});
  }
  // The configured pair can always be picked again, even when the display
  // does not offer it or it is smaller than the smallest listed mode.
  AddUnique(&list, {configured_width, configured_height});
  std::stable_sort(list.begin(), list.end(), [](const DisplayResolution& a, const DisplayResolution& b) {
    return SortKey(a) > SortKey(b);
  });
  return list;
}
