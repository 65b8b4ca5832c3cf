#pragma once

#include <memory>

#include "bitmap/Bitmap.h"

// An 8-bit px8g mask of an image's size; 255 is opaque.
using TPxMask = TPxBitmap;

constexpr std::uint8_t kMaskOpaque = 255;

// A new mask filled with kMaskOpaque, or null when it cannot be allocated.
inline std::unique_ptr<TPxMask> NewMask(int width, int height) {
  auto mask = std::make_unique<TPxMask>();
  if (!mask->Allocate(width, height, px8g)) return nullptr;
  mask->Fill(kMaskOpaque);
  return mask;
}

// Makes a reader's separate mask the bitmap's alpha channel; a mask of
// another size is ignored. The reader wrote into the mask after NewMask
// filled it, so it is no longer known to be all opaque.
inline void ApplyMask(TPxBitmap& bitmap, const TPxMask* mask) {
  if (mask == nullptr || mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height()) {
    return;
  }
  if (TPxBitmap* alpha = bitmap.AlphaChannel()) {
    alpha->Assign(*mask);
    alpha->SetAllMax(false);
  }
}
