/*
 * Tests whether a bitmap holds only gray. px24RGB pixels are checked through VisitRgbPixels, px8p
 * through every palette entry, and every other format passes without being examined.
 */
#include "bitmap/GrayBitmap.h"

#include "bitmap/RgbPixels.h"

namespace {

bool IsGrayColour(TPxRGB c) { return c.r == c.g && c.g == c.b; }

bool IsGrayPalette(const TPxBitmap& bitmap) {
  for (int i = 0; i < bitmap.PaletteCount(); ++i) {
    TPxRGB entry;
    bitmap.GetPaletteEntry(i, entry);
    if (!IsGrayColour(entry)) return false;
  }
  return true;
}

}  // namespace

bool IsGrayBitmap(const TPxBitmap& bitmap) {
  switch (bitmap.PixelFormat()) {
    case px24RGB:
      return VisitRgbPixels(bitmap, IsGrayColour);
    case px8p:
      return IsGrayPalette(bitmap);
    default:
      return true;
  }
}
