#pragma once

#include "bitmap/Bitmap.h"

// The bitmap itself when it is px24RGB, else `copy` converted to px24RGB:
// what the writers read colour rows from.
inline const TPxBitmap& RgbSource(const TPxBitmap& bitmap, TPxBitmap& copy) {
  if (bitmap.PixelFormat() == px24RGB) return bitmap;
  copy.Assign(bitmap);
  copy.SetPixelFormat(px24RGB);
  return copy;
}
