#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Color.h"

// A point on the raster, in pixels (fractions kept until a pixel is chosen).
struct TPxCanvasPoint {
  double x = 0;
  double y = 0;
};

// Drawing on a px24RGB bitmap for the metafile player: filled polygons,
// lines of a width, and pictures scaled into a rectangle. Everything is
// clipped to the bitmap.
class TPxMetafileCanvas {
 public:
  explicit TPxMetafileCanvas(TPxBitmap& bitmap) : bitmap_(bitmap) {}

  // Drawing stops at the deadline; Late() tells that it did.
  void SetDeadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
  bool Late() const { return late_; }

  // Fills the inside of the polygon (alternate or winding rule).
  void FillPolygon(std::span<const TPxCanvasPoint> points, TColor colour, bool winding);
  // A line from a to b, `width` pixels wide (at least 1).
  void Line(TPxCanvasPoint a, TPxCanvasPoint b, double width, TColor colour);
  // Pixels of a picture (blue, green, red, top row first) scaled, nearest
  // neighbour, into the rectangle from `at` of `size`; a negative size
  // mirrors.
  void Picture(const std::vector<std::uint8_t>& bgr, int width, int height, TPxCanvasPoint at,
               TPxCanvasPoint size);

 private:
  void Span(int y, int from, int to, TColor colour);
  void Dot(int x, int y, int size, TColor colour);
  bool CheckTime() { return late_ = late_ || std::chrono::steady_clock::now() > deadline_; }

  TPxBitmap& bitmap_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  bool late_ = false;
};

// The corners of an ellipse inside the box from a to b, as a polygon.
std::vector<TPxCanvasPoint> EllipsePoints(TPxCanvasPoint a, TPxCanvasPoint b);
