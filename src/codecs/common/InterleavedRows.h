#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/Bitmap.h"
#include "io/IOProgress.h"

// A picture that a library decoded into, or is to encode from, one block of
// interleaved samples: gray or colour, optionally followed by alpha.
struct TPxInterleavedLayout {
  int width = 0;
  int height = 0;
  int colours = 3;         // 1 gray, 3 colour
  bool alpha = false;      // one more sample after the colours
  bool bgr = false;        // colour samples blue, green, red (else red, green, blue)
  int bytesPerSample = 1;  // 1, or 2 for little-endian words
  int significantBits = 8; // of each word: 8, or 9 .. 16 for words

  int Samples() const { return colours + (alpha ? 1 : 0); }
  std::size_t RowBytes() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(Samples() * bytesPerSample);
  }
};

// The bitmap format for a decoded layout: px8g, px16g, px24RGB or pxRGB48.
TPxPixelFormat PixelFormatFor(const TPxInterleavedLayout& layout);

// Allocates `bitmap` (and its alpha channel when the layout has alpha) for
// the layout; false when memory runs out.
bool AllocateFor(const TPxInterleavedLayout& layout, TPxBitmap& bitmap);

// Copies decoded samples (`stride` bytes apart) into a bitmap made by
// AllocateFor, words of fewer bits moved to the top of 16 bits, alpha kept
// as bytes (its top 8 bits), reporting progress per row.
void StoreInterleavedRows(const std::uint8_t* data, std::size_t stride,
                          const TPxInterleavedLayout& layout, TPxBitmap& bitmap,
                          TPxIOProgress& progress);

// The samples of a px8g, px16g, px24RGB or pxRGB48 bitmap and of an alpha
// channel (when the layout has alpha) in the layout's order, rows without
// padding. px16g and pxRGB48 give their 16-bit words; alpha bytes beside
// words are widened (× 257).
std::vector<std::uint8_t> InterleaveRows(const TPxBitmap& colour, TPxBitmap* alpha,
                                         const TPxInterleavedLayout& layout);
