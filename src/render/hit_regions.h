#pragma once
// The clickable rectangles of the last painted frame. Painters append while
// they paint, frame composition empties the list first, so the list always
// describes what is on the screen. Interface thread only.
#include <cstdint>
#include <vector>

#include "render/hit_ids.h"

struct HitRegion {
  float x = 0, y = 0, width = 0, height = 0;  // client pixels
  int32_t id = -1;
};

extern std::vector<HitRegion> hit_regions;

void ClearHitRegions();
void AddHitRegion(float x, float y, float width, float height, int32_t id);

// Id of the topmost region containing the point (later regions cover earlier
// ones), or -1. Edges: x <= px < x + width, the same for y.
int32_t HitTest(int x, int y);
