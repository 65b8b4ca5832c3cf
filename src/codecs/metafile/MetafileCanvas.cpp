/*
 * Rasterises metafile drawing onto the 24-bit bitmap it wraps, storing each pixel as blue, green,
 * red. FillPolygon scans rows at their centres with the even-odd or the winding rule and writes
 * through Span. Line clips a segment to the raster and steps along it, stamping a square with Dot
 * at each pixel. Picture scales a blue-green-red buffer onto a rectangle by nearest sample, and
 * EllipsePoints turns a box into a polygon for filling. Coordinates pass through Clamp so huge or
 * non-finite values stay finite, and the fill rows and line steps poll CheckTime so a passed
 * deadline cuts the work short.
 */
#include "codecs/metafile/MetafileCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kRgbBytes = 3;
// An ellipse is drawn as a polygon with this many corners, one every 5 degrees.
constexpr int kEllipseCorners = 72;
// Line reads the clock once per this many steps rather than at every pixel.
constexpr int kStepsBetweenClockReads = 64;
// Coordinates past these are off any raster; kept finite for the arithmetic.
constexpr double kFar = 1e7;

// Non-finite values become 0 and the rest are held within ±kFar.
double Clamp(double v) { return std::isfinite(v) ? std::clamp(v, -kFar, kFar) : 0; }

struct Crossing {
  // Where an edge crosses the row's centre; direction is +1 for an edge going down (y growing) and
  // -1 for one going up.
  double x;
  int direction;
};

}  // namespace

// Both ends are inclusive and clipped to the raster; an empty or off-raster span writes nothing.
void TPxMetafileCanvas::Span(int y, int from, int to, TColor colour) {
  from = std::max(from, 0);
  to = std::min(to, bitmap_.Width() - 1);
  if (y < 0 || y >= bitmap_.Height() || from > to) return;
  std::uint8_t* p = bitmap_.Scanline(y) + kRgbBytes * from;
  for (int x = from; x <= to; ++x, p += kRgbBytes) {
    p[0] = ColorBlue(colour);
    p[1] = ColorGreen(colour);
    p[2] = ColorRed(colour);
  }
}

void TPxMetafileCanvas::Dot(int x, int y, int size, TColor colour) {
  // Centred on the pixel, an even size reaching one more pixel right and down: size 3 covers
  // -1..1, size 2 covers 0..1.
  const int first = -(size - 1) / 2;
  for (int dy = first; dy < first + size; ++dy)
    Span(y + dy, x + first, x + first + size - 1, colour);
}

// Each row is sampled at its centre; a pixel is inside when its centre is.
void TPxMetafileCanvas::FillPolygon(std::span<const TPxCanvasPoint> points, TColor colour,
                                    bool winding) {
  // Fewer than three points enclose no area.
  if (points.size() < 3) return;
  double top = kFar;
  double bottom = -kFar;
  for (const TPxCanvasPoint& p : points) {
    top = std::min(top, Clamp(p.y));
    bottom = std::max(bottom, Clamp(p.y));
  }
  // Rows are limited to the raster and to the points' clamped vertical range.
  const int firstRow = std::max(0, static_cast<int>(std::floor(top)));
  const int lastRow = std::min(bitmap_.Height() - 1, static_cast<int>(std::ceil(bottom)));
  std::vector<Crossing> crossings;
  for (int y = firstRow; y <= lastRow && !CheckTime(); ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const TPxCanvasPoint a{Clamp(points[i].x), Clamp(points[i].y)};
      const TPxCanvasPoint& next = points[(i + 1) % points.size()];
      const TPxCanvasPoint b{Clamp(next.x), Clamp(next.y)};
      // Edges are half-open in y, so a shared vertex counts once and horizontal edges are skipped;
      // this also keeps b.y - a.y non-zero below.
      if ((a.y <= cy) == (b.y <= cy)) continue;
      crossings.push_back({a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y), a.y < b.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int inside = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      // Even-odd toggles at each crossing; winding sums directions, so overlapping parts drawn the
      // same way stay filled.
      inside = winding ? inside + crossings[i].direction : inside ^ 1;
      if (inside == 0) continue;
      // Covers pixels whose centres lie from this crossing up to the next: crossings 2.3 and 5.7
      // give from 2 and to 5.
      const int from = static_cast<int>(std::ceil(crossings[i].x - 0.5));
      const int to = static_cast<int>(std::ceil(crossings[i + 1].x - 0.5)) - 1;
      Span(y, from, to, colour);
    }
  }
}

namespace {

// The part of the segment inside the box grown by `margin`; false when
// none is (Liang and Barsky's clipping).
bool ClipToBox(TPxCanvasPoint& a, TPxCanvasPoint& b, double width, double height, double margin) {
  double t0 = 0;
  double t1 = 1;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  // p and q for the left, right, top and bottom sides of the box from -margin to size + margin.
  const double q[4] = {a.x + margin, width + margin - a.x, a.y + margin, height + margin - a.y};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to a side lies wholly inside or wholly outside it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // Entering sides raise t0 and leaving sides lower t1; t0 above t1 means no part lies in the
    // box.
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // b is set first because its new value is computed from the unchanged a.
  b = {a.x + t1 * dx, a.y + t1 * dy};
  a = {a.x + t0 * dx, a.y + t0 * dy};
  return true;
}

}  // namespace

// A square pen of the width stamped along the pixels of the line.
void TPxMetafileCanvas::Line(TPxCanvasPoint a, TPxCanvasPoint b, double width, TColor colour) {
  const int size = std::max(1, static_cast<int>(std::lround(std::min(Clamp(width), 1024.0))));
  a = {Clamp(a.x), Clamp(a.y)};
  b = {Clamp(b.x), Clamp(b.y)};
  // Clipping with the pen size as margin keeps squares that overhang the edge, and bounds the step
  // count by the raster's size rather than the segment's length.
  if (!ClipToBox(a, b, bitmap_.Width(), bitmap_.Height(), size)) return;
  // The nearest pixel: a mapping a hair short of a whole pixel still hits it.
  int x0 = static_cast<int>(std::floor(a.x + 0.5));
  int y0 = static_cast<int>(std::floor(a.y + 0.5));
  const int x1 = static_cast<int>(std::floor(b.x + 0.5));
  const int y1 = static_cast<int>(std::floor(b.y + 0.5));
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  // Integer Bresenham with dy negative; the 64-bit error keeps 2 * error from overflowing.
  long long error = static_cast<long long>(dx) + dy;
  for (int step = 0;; ++step) {
    if (step % kStepsBetweenClockReads == 0 && CheckTime()) return;
    Dot(x0, y0, size, colour);
    if (x0 == x1 && y0 == y1) break;
    const long long e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void TPxMetafileCanvas::Picture(const std::vector<std::uint8_t>& bgr, int width, int height,
                                TPxCanvasPoint at, TPxCanvasPoint size) {
  // An empty picture or a zero-size rectangle draws nothing.
  if (width <= 0 || height <= 0 || size.x == 0 || size.y == 0) return;
  const double left = Clamp(std::min(at.x, at.x + size.x));
  const double right = Clamp(std::max(at.x, at.x + size.x));
  const double top = Clamp(std::min(at.y, at.y + size.y));
  const double bottom = Clamp(std::max(at.y, at.y + size.y));
  // Covers raster pixels whose centres lie in the rectangle, clipped to the raster.
  const int x0 = std::max(0, static_cast<int>(std::ceil(left - 0.5)));
  const int x1 = std::min(bitmap_.Width(), static_cast<int>(std::ceil(right - 0.5)));
  const int y0 = std::max(0, static_cast<int>(std::ceil(top - 0.5)));
  const int y1 = std::min(bitmap_.Height(), static_cast<int>(std::ceil(bottom - 0.5)));
  for (int y = y0; y < y1; ++y) {
    // Source coordinates use the unclamped corner and size, so a negative size mirrors the
    // picture: at.x 10 and size.x -10 send x = 0 to u = 0.95, near the right edge.
    const double v = (y + 0.5 - at.y) / size.y;
    // Nearest sample, clamped so edge pixels stay within the buffer.
    const int sy = std::clamp(static_cast<int>(std::floor(v * height)), 0, height - 1);
    std::uint8_t* out = bitmap_.Scanline(y) + kRgbBytes * x0;
    for (int x = x0; x < x1; ++x, out += kRgbBytes) {
      const double u = (x + 0.5 - at.x) / size.x;
      const int sx = std::clamp(static_cast<int>(std::floor(u * width)), 0, width - 1);
      const std::uint8_t* in = &bgr[(static_cast<std::size_t>(sy) * width + sx) * kRgbBytes];
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
}

// Points run around the box's centre starting at the middle of its right side; the two corners may
// come in any order.
std::vector<TPxCanvasPoint> EllipsePoints(TPxCanvasPoint a, TPxCanvasPoint b) {
  const double cx = (a.x + b.x) / 2;
  const double cy = (a.y + b.y) / 2;
  const double rx = std::abs(b.x - a.x) / 2;
  const double ry = std::abs(b.y - a.y) / 2;
  std::vector<TPxCanvasPoint> points;
  for (int i = 0; i < kEllipseCorners; ++i) {
    const double t = 2 * std::numbers::pi * i / kEllipseCorners;
    points.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
  }
  return points;
}
