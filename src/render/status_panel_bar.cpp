// The thin progress track of the status strip and what moves on it.
#include "render/palette.h"
#include "render/shapes.h"
#include "render/status_panel_model.h"
#include "render/status_panel_parts.h"

using namespace Gdiplus;

namespace {

// A bright band sweeping across the fill, clipped to it, while the worker is busy.
void PaintHighlight(Graphics& g, const GraphicsPath& fill_path, const PlacedBox& track, float fill,
                    double elapsed) {
  const float c = HighlightCentre(elapsed, fill, track.x);
  Region saved;
  g.GetClip(&saved);
  g.SetClip(&fill_path, CombineModeReplace);
  LinearGradientBrush band(PointF(c - 60, 0), PointF(c + 60, 0), Color(Rgba(255, 250, 230, 0)),
                           Color(Rgba(255, 250, 230, 0)));
  const Color colours[] = {Color(Rgba(255, 250, 230, 0)), Color(Rgba(255, 250, 230, 200)),
                           Color(Rgba(255, 250, 230, 0))};
  const REAL positions[] = {0.0f, 0.5f, 1.0f};
  band.SetInterpolationColors(colours, positions, 3);
  g.FillRectangle(&band, c - 60, track.y - 4, 120.0f, 12.0f);
  g.SetClip(&saved, CombineModeReplace);
}

}  // namespace

void PaintProgressTrack(Graphics& g, const ProgressTrackInput& input, const PlacedBox& track) {
  FillRoundedRect(g, Rgba(60, 30, 26, 255), track.x, track.y, track.width, track.height, 2);

  const float fill = FillWidth(input.shown, track.width);
  if (fill > 2) {
    // The gradient spans the whole track, so a short fill shows only its dark end.
    LinearGradientBrush brush(PointF(track.x, 0), PointF(track.x + track.width, 0), Color(Rgba(170, 110, 70, 255)),
                              Color(Rgba(236, 190, 130, 255)));
    brush.SetWrapMode(WrapModeTile);
    GraphicsPath path;
    AddRoundedRect(path, track.x, track.y, fill, track.height, 2);
    g.FillPath(&brush, &path);
    if (input.highlight) PaintHighlight(g, path, track, fill, input.elapsed);
  }

  if (input.sweep) {
    const SweepSegment sweep = ConnectingSweep(input.elapsed, track.x, track.width);
    if (sweep.width > 0)
      FillRoundedRect(g, Rgba(236, 190, 130, 140), sweep.x, track.y, sweep.width, track.height, 2);
  }
}
