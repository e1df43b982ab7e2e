/*
 * Moves one rectangle of pixels between the frame and a kept bitmap, and carries the hit regions
 * belonging to it along. The Graphics overload of CopyArea borrows the device context and passes
 * it to the HDC one, which does the blit in either direction. A Snapshot has no destructor, so its
 * bitmap lives until FreeSnapshot.
 */
#include "render/frame_snapshots.h"

#include "core/scoped_handle.h"

using namespace Gdiplus;

namespace {

// GDI copies between the back buffer and a kept bitmap.
bool CopyArea(HDC frame, const SnapshotArea& area, HBITMAP kept, bool into_frame) {
  ScopedMemoryDc memory(CreateCompatibleDC(frame));
  if (!memory.dc) return false;
  ScopedSelection selected(memory.dc, kept);
  if (!selected.previous) return false;
  return into_frame ? BitBlt(frame, area.x, area.y, area.width, area.height, memory.dc, 0, 0, SRCCOPY)
                    : BitBlt(memory.dc, 0, 0, area.width, area.height, frame, area.x, area.y, SRCCOPY);
}

// GetHDC makes GDI+ finish what it has drawn so far and hands the context
// over until ReleaseHDC.
bool CopyArea(Graphics& g, const SnapshotArea& area, HBITMAP kept, bool into_frame) {
  HDC frame = g.GetHDC();
  if (!frame) return false;
  const bool copied = CopyArea(frame, area, kept, into_frame);
  g.ReleaseHDC(frame);
  return copied;
}

}  // namespace

bool RestoreSnapshot(Graphics& g, const SnapshotArea& area, const Snapshot& snapshot) {
  // Pixels first: after a failed copy no region has been added, so the caller can paint and
  // register without duplicates.
  if (!CopyArea(g, area, snapshot.pixels, true)) return false;
  for (const HitRegion& r : snapshot.regions) AddHitRegion(r.x, r.y, r.width, r.height, r.id);
  return true;
}

bool RestoreSnapshotPixels(HDC frame, const SnapshotArea& area, const Snapshot& snapshot) {
  return CopyArea(frame, area, snapshot.pixels, true);
}

bool TakeSnapshot(Graphics& g, const SnapshotArea& area, size_t first_region, Snapshot* snapshot) {
  HDC frame = g.GetHDC();
  if (!frame) return false;
  ScopedGdiObject pixels(CreateCompatibleBitmap(frame, area.width, area.height));
  // Given back before CopyArea, which calls GetHDC on the same Graphics again.
  g.ReleaseHDC(frame);
  if (!pixels.object) return false;
  if (!CopyArea(g, area, static_cast<HBITMAP>(pixels.object), false)) return false;
  // Ownership passes only once the copy succeeded; the earlier returns leave `*snapshot`
  // untouched.
  snapshot->pixels = static_cast<HBITMAP>(pixels.Release());
  snapshot->regions.clear();
  // With first_region 3 and five regions, entries 3 and 4 are kept; equal to the size, none.
  if (first_region <= hit_regions.size())
    snapshot->regions.assign(hit_regions.begin() + static_cast<std::ptrdiff_t>(first_region),
                             hit_regions.end());
  return true;
}

void FreeSnapshot(Snapshot& snapshot) {
  if (snapshot.pixels) DeleteObject(snapshot.pixels);
  snapshot.pixels = nullptr;
}
