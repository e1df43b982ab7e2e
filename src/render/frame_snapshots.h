#pragma once
// Areas of the frame whose picture stays the same from frame to frame (the
// top bar, the news carousel at rest, parts of the status strip), kept as
// they were painted: where the painter's input record (painter_inputs.h) has
// not changed, the frame copies the kept pixels back and registers the kept
// hit regions instead of painting them again. A painter's output depends
// only on its record and on the background beneath it, which never changes,
// so the copy is the very picture the painter would draw. Interface thread only.
#include <windows.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "render/gdiplus_api.h"
#include "render/hit_regions.h"

struct SnapshotArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// The area as painted for one input.
struct Snapshot {
  HBITMAP pixels = nullptr;        // compatible with the back buffer
  std::vector<HitRegion> regions;  // registered while it was painted, in order
};

// One area of the frame and what it looked like for the last few inputs.
// The painter must draw nothing outside the area, and nothing else may have
// drawn inside it before the painter runs (the background aside).
template <typename Input>
struct SnapshotCache {
  struct Kept {
    Input input;
    Snapshot snapshot;
  };
  SnapshotArea area;
  size_t capacity = 1;  // inputs kept; the oldest goes first
  std::vector<Kept> kept;
};

// Copies the kept pixels into the area and registers the kept regions.
bool RestoreSnapshot(Gdiplus::Graphics& g, const SnapshotArea& area, const Snapshot& snapshot);
// Only the kept pixels, copied with GDI alone and no regions registered: for
// a frame whose regions already stand.
bool RestoreSnapshotPixels(HDC frame, const SnapshotArea& area, const Snapshot& snapshot);
// The area as it is now, with the regions registered from `first_region` on.
bool TakeSnapshot(Gdiplus::Graphics& g, const SnapshotArea& area, size_t first_region,
                  Snapshot* snapshot);
void FreeSnapshot(Snapshot& snapshot);

template <typename Input>
const Snapshot* FindSnapshot(const SnapshotCache<Input>& cache, const Input& input) {
  for (const auto& k : cache.kept)
    if (k.input == input) return &k.snapshot;
  return nullptr;
}

// With a kept snapshot for `input`: copies it back. Otherwise runs
// paint(g, input) and keeps the area and the regions it registered.
template <typename Input, typename Paint>
void PaintThroughSnapshot(Gdiplus::Graphics& g, SnapshotCache<Input>& cache, const Input& input,
                          Paint paint) {
  const Snapshot* found = FindSnapshot(cache, input);
  if (found && RestoreSnapshot(g, cache.area, *found)) return;
  const size_t first_region = hit_regions.size();
  paint(g, input);
  Snapshot snapshot;
  if (!TakeSnapshot(g, cache.area, first_region, &snapshot)) return;
  // A failed restore of the same input leaves its old entry behind; replace it.
  for (auto& k : cache.kept) {
    if (!(k.input == input)) continue;
    FreeSnapshot(k.snapshot);
    k.snapshot = std::move(snapshot);
    return;
  }
  if (cache.kept.size() >= cache.capacity && !cache.kept.empty()) {
    FreeSnapshot(cache.kept.front().snapshot);
    cache.kept.erase(cache.kept.begin());
  }
  cache.kept.push_back({input, std::move(snapshot)});
}

// Frees every kept bitmap (shutdown, or a new back buffer).
template <typename Input>
void ReleaseSnapshots(SnapshotCache<Input>& cache) {
  for (auto& k : cache.kept) FreeSnapshot(k.snapshot);
  cache.kept.clear();
}
