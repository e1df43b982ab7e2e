/*
 * Checks how display modes and the configured pair become one list of resolutions: filtered,
 * without duplicates, widest first. Table rows feed BuildResolutionList, and the result is
 * compared in order.
 */
#include "game/resolutions.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DisplayResolution; failures then show 1920x1080 instead of raw bytes.
inline void PrintTo(const DisplayResolution& r, std::ostream* out) { *out << r.width << "x" << r.height; }

TEST(Resolutions, ListsFromDisplayModes) {
  struct Case {
    const char* name;
    std::vector<DisplayMode> modes;
    DisplayResolution configured;
    ResolutionList expected;
  };
  // The third number of a mode is its bits per pixel. Both sides must reach the minimum, so 800 x
  // 599 and 799 x 600 are dropped. The configured pair skips these filters, which is why 640 x 480
  // or even a width of 0 can appear.
  const Case cases[] = {
      {"configured pair the display lacks sorts into place",
       {{1024, 768, 32}, {1920, 1080, 32}, {1280, 1024, 32}, {1280, 720, 32}},
       {1600, 900},
       {{1920, 1080}, {1600, 900}, {1280, 1024}, {1280, 720}, {1024, 768}}},
      {"one pair across depths and refresh rates",
       {{1920, 1080, 32}, {1920, 1080, 16}, {1920, 1080, 32}, {1920, 1080, 32}, {1280, 720, 32}},
       {1280, 720},
       {{1920, 1080}, {1280, 720}}},
      {"modes under 32 bits per pixel do not count",
       {{2560, 1440, 24}, {1920, 1080, 16}, {1280, 720, 32}},
       {1280, 720},
       {{1280, 720}}},
      {"640 x 480 left out when not configured", {{640, 480, 32}, {800, 600, 32}}, {1024, 768},
       {{1024, 768}, {800, 600}}},
      {"640 x 480 listed when configured", {{640, 480, 32}, {800, 600, 32}}, {640, 480},
       {{800, 600}, {640, 480}}},
      {"800 x 600 is the smallest mode kept", {{800, 599, 32}, {799, 600, 32}, {800, 600, 32}}, {800, 600},
       {{800, 600}}},
      {"no modes at all: only the configured pair", {}, {1024, 768}, {{1024, 768}}},
      {"a configured width of 0 goes last", {{1024, 768, 32}, {800, 600, 32}}, {0, 768},
       {{1024, 768}, {800, 600}, {0, 768}}},
      {"among equal widths the tallest first", {{1280, 720, 32}, {1280, 1024, 32}, {1280, 800, 32}},
       {1280, 800},
       {{1280, 1024}, {1280, 800}, {1280, 720}}},
      {"deep colour counts", {{3840, 2160, 64}}, {1024, 768}, {{3840, 2160}, {1024, 768}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildResolutionList(c.modes, c.configured.width, c.configured.height), c.expected);
  }
}
