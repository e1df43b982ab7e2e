#include "render/shapes.h"

using namespace Gdiplus;

void AddRoundedRect(GraphicsPath& path, float x, float y, float w, float h, float radius) {
  const float d = 2 * radius;
  path.AddArc(x, y, d, d, 180, 90);
  path.AddArc(x + w - d, y, d, d, 270, 90);
  path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
  path.AddArc(x, y + h - d, d, d, 90, 90);
  path.CloseFigure();
}

void FillRoundedRect(Graphics& g, Argb colour, float x, float y, float w, float h, float radius) {
  GraphicsPath path(FillModeAlternate);
  AddRoundedRect(path, x, y, w, h, radius);
  SolidBrush brush{Color(colour)};
  g.FillPath(&brush, &path);
}

void StrokeRoundedRect(Graphics& g, Argb colour, float x, float y, float w, float h, float radius,
                       float pen_width) {
  GraphicsPath path(FillModeAlternate);
  AddRoundedRect(path, x, y, w, h, radius);
  Pen pen(Color(colour), pen_width);
  g.DrawPath(&pen, &path);
}
