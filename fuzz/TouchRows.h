#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"

// Reads the last pixel byte of every row, so that a row allocated shorter
// than the bitmap claims shows up under the sanitizers.
inline void TouchEveryRow(const TPxBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    volatile std::uint8_t last = bitmap.Scanline(y)[bitmap.PixelBytesPerRow() - 1];
    (void)last;
  }
}
