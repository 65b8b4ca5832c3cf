#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "bitmap/Bitmap.h"

// The storage two input bits choose: memory, a temporary file or a platform
// bitmap.
inline TPxLocation LocationFromBits(std::uint8_t bits) {
  switch (bits & 3) {
    case 1: return pxTempFile;
    case 2: return pxTBitmap;
    default: return pxMemory;
  }
}

// Copies input bytes into the pixel bytes of each row, zeros where the input
// ends; moves `data` past what it took and returns what is left.
inline std::size_t FillRows(TPxBitmap& bitmap, const std::uint8_t*& data, std::size_t size) {
  const auto perRow = static_cast<std::size_t>(bitmap.PixelBytesPerRow());
  for (int r = 0; r < bitmap.Height(); ++r) {
    std::uint8_t* row = bitmap.Scanline(r);
    const std::size_t n = std::min(perRow, size);
    std::copy_n(data, n, row);
    std::fill(row + n, row + perRow, 0);
    data += n;
    size -= n;
  }
  return size;
}
