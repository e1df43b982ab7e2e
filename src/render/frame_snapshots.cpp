#include "render/frame_snapshots.h"

#include <utility>

#include "core/scoped_handle.h"

using namespace Gdiplus;

namespace {

// GDI copies between the back buffer and a kept bitmap.
bool CopyArea(HDC frame, const SnapshotCache& cache, HBITMAP kept, bool into_frame) {
  ScopedMemoryDc memory(CreateCompatibleDC(frame));
  if (!memory.dc) return false;
  ScopedSelection selected(memory.dc, kept);
  if (!selected.previous) return false;
  return into_frame ? BitBlt(frame, cache.x, cache.y, cache.width, cache.height, memory.dc, 0, 0, SRCCOPY)
                    : BitBlt(memory.dc, 0, 0, cache.width, cache.height, frame, cache.x, cache.y, SRCCOPY);
}

// GetHDC makes GDI+ finish what it has drawn so far and hands the context
// over until ReleaseHDC.
bool CopyArea(Graphics& g, const SnapshotCache& cache, HBITMAP kept, bool into_frame) {
  HDC frame = g.GetHDC();
  if (!frame) return false;
  const bool copied = CopyArea(frame, cache, kept, into_frame);
  g.ReleaseHDC(frame);
  return copied;
}

}  // namespace

bool RestoreSnapshot(Graphics& g, const SnapshotCache& cache, const std::wstring& key) {
  for (const Snapshot& snapshot : cache.snapshots) {
    if (snapshot.key != key) continue;
    if (!CopyArea(g, cache, snapshot.pixels, true)) return false;
    for (const HitRegion& r : snapshot.regions) AddHitRegion(r.x, r.y, r.width, r.height, r.id);
    return true;
  }
  return false;
}

bool RestoreSnapshotPixels(HDC frame, const SnapshotCache& cache, const std::wstring& key) {
  for (const Snapshot& snapshot : cache.snapshots)
    if (snapshot.key == key) return CopyArea(frame, cache, snapshot.pixels, true);
  return false;
}

void KeepSnapshot(Graphics& g, SnapshotCache& cache, const std::wstring& key, size_t first_region) {
  Snapshot snapshot;
  snapshot.key = key;
  HDC frame = g.GetHDC();
  if (!frame) return;
  ScopedGdiObject pixels(CreateCompatibleBitmap(frame, cache.width, cache.height));
  g.ReleaseHDC(frame);
  if (!pixels.object) return;
  if (!CopyArea(g, cache, static_cast<HBITMAP>(pixels.object), false)) return;
  snapshot.pixels = static_cast<HBITMAP>(pixels.Release());
  if (first_region <= hit_regions.size())
    snapshot.regions.assign(hit_regions.begin() + static_cast<std::ptrdiff_t>(first_region), hit_regions.end());

  // A failed restore of the same key leaves its old entry behind; replace it.
  for (Snapshot& old : cache.snapshots) {
    if (old.key != key) continue;
    DeleteObject(old.pixels);
    old = std::move(snapshot);
    return;
  }
  if (cache.snapshots.size() >= cache.capacity && !cache.snapshots.empty()) {
    DeleteObject(cache.snapshots.front().pixels);
    cache.snapshots.erase(cache.snapshots.begin());
  }
  cache.snapshots.push_back(std::move(snapshot));
}

void ReleaseSnapshots(SnapshotCache& cache) {
  for (Snapshot& snapshot : cache.snapshots) DeleteObject(snapshot.pixels);
  cache.snapshots.clear();
}
