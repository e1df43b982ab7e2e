/*
 * Keeps the rectangles in paint order and searches from the back, so a blocker added late hides
 * what lies beneath.
 */
#include "render/hit_regions.h"

std::vector<HitRegion> hit_regions;

void ClearHitRegions() { hit_regions.clear(); }

void AddHitRegion(float x, float y, float width, float height, int32_t id) {
  hit_regions.push_back(HitRegion{x, y, width, height, id});
}

int32_t HitTest(int x, int y) {
  const float px = static_cast<float>(x);
  const float py = static_cast<float>(y);
  for (auto it = hit_regions.rbegin(); it != hit_regions.rend(); ++it) {
    // With x 5 and width 10, 5 to 14 hit and 15 misses.
    if (it->x <= px && px < it->x + it->width && it->y <= py && py < it->y + it->height) return it->id;
  }
  return -1;
}
