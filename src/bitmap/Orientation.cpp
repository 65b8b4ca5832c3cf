/*
 * Turns a bitmap upright from an EXIF orientation value. It builds a new bitmap of the upright
 * size and copies into each of its pixels the stored pixel that SourceOf maps to it. 1-bit rows
 * are copied bit by bit, and whole-byte formats by memcpy. The alpha channel goes through the same
 * mapping. The bitmap is replaced only at the end, once every step has succeeded.
 */
#include "bitmap/Orientation.h"

#include <cstring>

#include "bitmap/Bitmap.h"

namespace {

struct SourceAt {
  int x;
  int y;
};

// The stored pixel shown at (x, y) of the upright image.
SourceAt SourceOf(int orientation, int x, int y, int width, int height) {
  // width and height are those of the stored image. Example, orRightTop with a stored image 3 wide
  // and 2 tall: the upright image is 2 x 3, and its (0, 0) takes stored (0, 1), the bottom-left
  // pixel, as a clockwise turn needs.
  switch (orientation) {
    case orTopRight:
      return {width - 1 - x, y};
    case orBottomRight:
      return {width - 1 - x, height - 1 - y};
    case orBottomLeft:
      return {x, height - 1 - y};
    case orLeftTop:
      return {y, x};
    case orRightTop:
      return {y, height - 1 - x};
    case orRightBottom:
      return {width - 1 - y, height - 1 - x};
    case orLeftBottom:
      return {width - 1 - y, x};
    default:
      return {x, y};
  }
}

// Rests on orLeftTop .. orLeftBottom being the last values, 5 .. 8, which are the ones that swap
// the axes. Callers have already rejected values above 8.
bool Transposes(int orientation) { return orientation >= orLeftTop; }

bool GetBit(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

void SetBit(std::uint8_t* row, int x, bool on) {
  const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
  row[x >> 3] = static_cast<std::uint8_t>(on ? row[x >> 3] | mask : row[x >> 3] & ~mask);
}

// Pixels of `source` into `target`, which has the upright size.
void Reorder(const TPxBitmap& source, TPxBitmap& target, int orientation) {
  const int bits = source.BitsPerPixel();
  const int bytes = bits / 8;
  for (int y = 0; y < target.Height(); ++y) {
    std::uint8_t* out = target.Scanline(y);
    for (int x = 0; x < target.Width(); ++x) {
      const SourceAt at = SourceOf(orientation, x, y, source.Width(), source.Height());
      const std::uint8_t* in = source.Scanline(at.y);
      if (bits == 1) {
        SetBit(out, x, GetBit(in, at.x));
      } else {
        // bytes is whole because ApplyOrientation lets only 1-bit formats and multiples of 8 bits
        // through.
        std::memcpy(out + x * bytes, in + at.x * bytes, bytes);
      }
    }
  }
}

}  // namespace

bool ApplyOrientation(TPxBitmap& bitmap, int orientation) {
  // orTopLeft, out-of-range values and empty bitmaps leave the bitmap unchanged and count as
  // success.
  if (orientation <= orTopLeft || orientation > orLeftBottom || bitmap.IsEmpty()) return true;
  // Other depths are not reordered either, yet still return true.
  if (bitmap.BitsPerPixel() != 1 && bitmap.BitsPerPixel() % 8 != 0) return true;
  const bool transposes = Transposes(orientation);
  const int width = transposes ? bitmap.Height() : bitmap.Width();
  const int height = transposes ? bitmap.Width() : bitmap.Height();
  TPxBitmap upright;
  // If allocation fails, nothing has been touched yet, so the bitmap keeps its pixels.
  if (!upright.Allocate(width, height, bitmap.PixelFormat())) return false;
  bitmap.CopyPaletteTo(upright);
  Reorder(bitmap, upright, orientation);
  if (bitmap.HasAlphaChannel()) {
    TPxBitmap* alpha = upright.AlphaChannel();
    if (alpha == nullptr) return false;
    Reorder(*bitmap.AlphaChannel(), *alpha, orientation);
    // Copies the source's AllMax flag; the flag still holds after reordering, since reordering
    // only moves alpha values.
    alpha->SetAllMax(bitmap.AlphaChannel()->AllMax());
  }
  // The stored bitmap is replaced only here. An earlier false return leaves it as it was.
  bitmap.Assign(upright);
  return true;
}
