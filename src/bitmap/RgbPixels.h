#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "bitmap/Color.h"

// Calls visit(colour) for the pixels of a px24RGB bitmap, rows from the top,
// left to right, until it returns false. True when every pixel was visited.
template <class Visit>
bool VisitRgbPixels(const TPxBitmap& bitmap, Visit visit) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = bitmap.Scanline(y);
    for (int x = 0; x < width; ++x, p += 3) {
      if (!visit(TPxRGB{p[0], p[1], p[2]})) return false;
    }
  }
  return true;
}

// The pixel at (x, y) of a px24RGB bitmap.
inline TPxRGB RgbPixelAt(const TPxBitmap& bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.Scanline(y) + 3 * x;
  return TPxRGB{p[0], p[1], p[2]};
}
