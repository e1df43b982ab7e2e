#pragma once
// Areas of the frame whose picture stays the same from frame to frame (the
// top bar, the news carousel at rest, parts of the status strip), kept as
// they were painted: where the painter's inputs have not changed, the frame
// copies the kept pixels back and registers the kept hit regions instead of
// painting them again. A painter's output depends only on its inputs and on
// the background beneath it, which never changes, so the copy is the very
// picture the painter would draw. Interface thread only.
#include <windows.h>

#include <string>
#include <vector>

#include "render/gdiplus_api.h"
#include "render/hit_regions.h"

// What is kept for one set of inputs.
struct Snapshot {
  std::wstring key;                // the painter's inputs, written out
  HBITMAP pixels = nullptr;        // the area as painted, compatible with the back buffer
  std::vector<HitRegion> regions;  // registered while it was painted, in order
};

// One area of the frame and what it looked like for the last few sets of
// inputs. The painter must draw nothing outside the area, and nothing else
// may have drawn inside it before the painter runs (the background aside).
struct SnapshotCache {
  int x = 0, y = 0, width = 0, height = 0;
  size_t capacity = 1;             // sets of inputs kept; the oldest goes first
  std::vector<Snapshot> snapshots;
};

// With a kept snapshot for `key`: copies its pixels into the area and
// registers its regions. Otherwise runs `paint` and keeps the area and the
// regions it registered under `key`. An empty key (inputs that change every
// frame) only paints.
template <typename Paint>
void PaintThroughSnapshot(Gdiplus::Graphics& g, SnapshotCache& cache, const std::wstring& key,
                          Paint paint);

bool RestoreSnapshot(Gdiplus::Graphics& g, const SnapshotCache& cache, const std::wstring& key);
// Only the kept pixels for `key`, copied with GDI alone, no regions
// registered: for a frame whose regions already stand. False without them.
bool RestoreSnapshotPixels(HDC frame, const SnapshotCache& cache, const std::wstring& key);
void KeepSnapshot(Gdiplus::Graphics& g, SnapshotCache& cache, const std::wstring& key,
                  size_t first_region);

// Frees every kept bitmap (shutdown, or a new back buffer).
void ReleaseSnapshots(SnapshotCache& cache);

template <typename Paint>
void PaintThroughSnapshot(Gdiplus::Graphics& g, SnapshotCache& cache, const std::wstring& key,
                          Paint paint) {
  if (!key.empty() && RestoreSnapshot(g, cache, key)) return;
  const size_t first_region = hit_regions.size();
  paint(g);
  if (!key.empty()) KeepSnapshot(g, cache, key, first_region);
}
