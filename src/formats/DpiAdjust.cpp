/*
 * Makes a bitmap's horizontal and vertical resolutions equal by stretching it. AdjustResolution
 * checks the record, rescales one side of the record's size from its own axis's resolution to the
 * other's, and gives both axes the same resolution. StretchInto then builds the new bitmap and
 * assigns it back. StretchNearest maps each target row and column to a source one through
 * precomputed index tables, copying single bits for 1-bit formats and whole pixels otherwise.
 * StretchFastLinear blends four neighbours per pixel with 8-bit fixed-point weights.
 * ApplyDefaultDpi only replaces resolutions that are too low.
 */
#include "formats/DpiAdjust.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap/Bitmap.h"
#include "codecs/common/RgbSource.h"
#include "io/IOParams.h"

namespace {

// Limits of a stretched image; a record asking for more is left alone.
constexpr std::int64_t kMaxStretchedSide = std::int64_t{1} << 20;
// 2^28 pixels in all, checked by AdjustResolution together with the 2^20 limit on each side.
constexpr std::int64_t kMaxStretchedPixels = std::int64_t{1} << 28;

// Weights are in 1/256. Two weights applied in turn scale a value by 65536, which
// StretchFastLinear removes with a shift of 16 bits.
constexpr int kWeightBits = 8;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kRgbBytes = 3;

// Both resolutions and all four sizes must be at least 1 and the resolutions must differ;
// otherwise AdjustResolution returns true and changes nothing.
bool AdjustmentApplies(const TPxBitmap& bitmap, const TPxIOParams& params) {
  return params.DpiX >= 1 && params.DpiY >= 1 && params.DpiX != params.DpiY &&
         bitmap.Width() >= 1 && bitmap.Height() >= 1 && params.Width >= 1 && params.Height >= 1;
}

// trunc(side / fromDpi * toDpi), or -1 when the result is not a usable side.
std::int64_t RescaledSide(int side, int fromDpi, int toDpi) {
  // Example: side 1000 at 200 dpi rescaled to 300 dpi gives 1000 / 200 * 300 = 1500. A result
  // below 1 or above 2^20 gives -1, which fails the range check in AdjustResolution.
  const double scaled = std::trunc(static_cast<double>(side) / fromDpi * toDpi);
  return scaled >= 1 && scaled <= static_cast<double>(kMaxStretchedSide)
             ? static_cast<std::int64_t>(scaled)
             : -1;
}

// Source index of each target index: trunc(k * sourceSize / targetSize).
std::vector<int> NearestIndexes(int sourceSize, int targetSize) {
  std::vector<int> indexes(static_cast<std::size_t>(targetSize));
  for (int k = 0; k < targetSize; ++k) {
    // The product is taken in 64 bits so a large k times sourceSize cannot overflow. Every index
    // stays below sourceSize because k < targetSize. Example: source 4, target 10 gives
    // 0,0,0,1,1,2,2,2,3,3.
    indexes[k] = static_cast<int>(static_cast<std::int64_t>(k) * sourceSize / targetSize);
  }
  return indexes;
}

void CopyBitsNearest(const std::uint8_t* source, std::uint8_t* target,
                     const std::vector<int>& columns) {
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const int from = columns[k];
    // Bits run from the most significant bit: pixel n sits in byte n >> 3 under mask 0x80 >> (n &
    // 7). Each target bit is set or cleared explicitly, so the result does not depend on what the
    // row held before.
    const bool set = (source[from >> 3] & (0x80 >> (from & 7))) != 0;
    const auto mask = static_cast<std::uint8_t>(0x80 >> (k & 7));
    target[k >> 3] = set ? target[k >> 3] | mask : target[k >> 3] & ~mask;
  }
}

void CopyPixelsNearest(const std::uint8_t* source, std::uint8_t* target,
                       const std::vector<int>& columns, std::size_t pixelBytes) {
  for (std::size_t k = 0; k < columns.size(); ++k) {
    // Column indexes are scaled by the pixel's byte count to give byte offsets in the row.
    std::memcpy(target + k * pixelBytes, source + columns[k] * pixelBytes, pixelBytes);
  }
}

// Copies the palette and value range so that the copied pixel values keep their meaning in the
// target.
void CopyPaletteAndRange(const TPxBitmap& source, TPxBitmap& target) {
  if (source.PaletteCount() > 0) source.CopyPaletteTo(target);
  target.SetPaletteUsed(source.PaletteUsed());
  if (source.HasValueRange()) target.SetValueRange(source.ValueRangeMin(), source.ValueRangeMax());
}

// Linear filter taps along one axis: the two source indexes and the
// weight of the second, in 1/kWeightOne.
struct Tap {
  int first;
  int second;
  int weight;
};

// Maps pixel centres: target k sits at (k + 0.5) * scale - 0.5 in the source, clamped to the
// edges. Example: source 2, target 4, scale 0.5: k = 0 gives -0.25, clamped to 0, weight 0; k = 1
// gives 0.25, taps 0 and 1, weight 64; k = 2 gives 0.75, weight 192; k = 3 gives 1.25, clamped to
// 1, taps 1 and 1, weight 0.
std::vector<Tap> LinearTaps(int sourceSize, int targetSize) {
  std::vector<Tap> taps(static_cast<std::size_t>(targetSize));
  const double scale = static_cast<double>(sourceSize) / targetSize;
  for (int k = 0; k < targetSize; ++k) {
    const double at = std::clamp((k + 0.5) * scale - 0.5, 0.0, static_cast<double>(sourceSize - 1));
    const int first = static_cast<int>(at);
    taps[k] = {first, std::min(first + 1, sourceSize - 1),
               static_cast<int>(std::lround((at - first) * kWeightOne))};
  }
  return taps;
}

// The result is scaled by kWeightOne. Nested twice, the largest value is 255 * 256 * 256 =
// 16,711,680, which fits in an int.
int Blend(int a, int b, int weight) { return a * (kWeightOne - weight) + b * weight; }

// A filtered stretch reads a px24RGB version of the bitmap through RgbSource, so its result is
// always px24RGB. Alpha is stretched by nearest neighbour into the stretched bitmap's own alpha
// channel. The bitmap is replaced only after every step has succeeded, and the final check
// confirms that Assign produced the requested size.
bool StretchInto(TPxBitmap& bitmap, int width, int height, bool filtered, bool keepAlpha) {
  TPxBitmap stretched;
  if (filtered) {
    TPxBitmap copy;
    if (!StretchFastLinear(RgbSource(bitmap, copy), stretched, width, height)) return false;
  } else if (!StretchNearest(bitmap, stretched, width, height)) {
    return false;
  }
  if (keepAlpha && bitmap.HasAlphaChannel()) {
    TPxBitmap* alpha = stretched.AlphaChannel();
    if (alpha == nullptr || !StretchNearest(*bitmap.AlphaChannel(), *alpha, width, height))
      return false;
  }
  bitmap.Assign(stretched);
  return bitmap.Width() == width && bitmap.Height() == height;
}

}  // namespace

bool StretchNearest(const TPxBitmap& source, TPxBitmap& target, int width, int height) {
  // Returns false for an empty source, or when the target cannot be allocated in the source's
  // pixel format.
  if (source.IsEmpty() || !target.Allocate(width, height, source.PixelFormat())) return false;
  CopyPaletteAndRange(source, target);
  const std::vector<int> columns = NearestIndexes(source.Width(), width);
  const std::vector<int> rows = NearestIndexes(source.Height(), height);
  const int bits = source.BitsPerPixel();
  for (int r = 0; r < height; ++r) {
    const std::uint8_t* from = source.Scanline(rows[r]);
    std::uint8_t* to = target.Scanline(r);
    if (bits == 1) {
      CopyBitsNearest(from, to, columns);
    } else {
      CopyPixelsNearest(from, to, columns, static_cast<std::size_t>(bits / 8));
    }
  }
  return true;
}

bool StretchFastLinear(const TPxBitmap& source, TPxBitmap& target, int width, int height) {
  if (source.PixelFormat() != px24RGB || !target.Allocate(width, height, px24RGB)) return false;
  const std::vector<Tap> columns = LinearTaps(source.Width(), width);
  const std::vector<Tap> rows = LinearTaps(source.Height(), height);
  // Half of 65536, added so that the 16-bit shift rounds to the nearest value instead of
  // truncating.
  constexpr int kRound = kWeightOne * kWeightOne / 2;
  for (int r = 0; r < height; ++r) {
    const Tap& row = rows[r];
    const TPxPinnedRow top = source.PinScanline(row.first);
    // When the row tap's two indexes are equal (at the edges), this is the same row as top and its
    // weight is 0.
    const std::uint8_t* bottom = source.Scanline(row.second);
    std::uint8_t* to = target.Scanline(r);
    for (int k = 0; k < width; ++k) {
      const Tap& column = columns[k];
      const std::uint8_t* a = top.Data() + column.first * kRgbBytes;
      const std::uint8_t* b = top.Data() + column.second * kRgbBytes;
      const std::uint8_t* c = bottom + column.first * kRgbBytes;
      const std::uint8_t* d = bottom + column.second * kRgbBytes;
      for (int channel = 0; channel < kRgbBytes; ++channel) {
        const int upper = Blend(a[channel], b[channel], column.weight);
        const int lower = Blend(c[channel], d[channel], column.weight);
        // Example: a = 0 and b = 255 with column weight 128 give upper = 32640. If lower is the
        // same and the row weight is 0, the result is 32640 * 256 = 8,355,840; adding 32768 gives
        // 2^23, and shifting by 16 gives 128.
        to[k * kRgbBytes + channel] = static_cast<std::uint8_t>(
            (Blend(upper, lower, row.weight) + kRound) >> (2 * kWeightBits));
      }
    }
  }
  return true;
}

// The record's height is rescaled when it is below the width; otherwise, including when they are
// equal, the width is. Example: 1000 x 500 at DpiX 300 and DpiY 150 rescales the height: 500 / 150
// * 300 = 1000, giving 1000 x 1000 with DpiY set to 300. An out-of-range result leaves everything
// unchanged and returns true.
bool AdjustResolution(TPxBitmap& bitmap, TPxIOParams& params, bool filtered, bool keepAlpha) {
  if (!AdjustmentApplies(bitmap, params)) return true;
  std::int64_t width = params.Width;
  std::int64_t height = params.Height;
  const bool rescaleHeight = params.Height < params.Width;
  if (rescaleHeight) {
    height = RescaledSide(params.Height, params.DpiY, params.DpiX);
  } else {
    width = RescaledSide(params.Width, params.DpiX, params.DpiY);
  }
  // Each side is at most 2^20 at this point, so the 64-bit product cannot overflow.
  if (width < 1 || height < 1 || width > kMaxStretchedSide || height > kMaxStretchedSide ||
      width * height > kMaxStretchedPixels)
    return true;
  // The record takes the new size and the equal resolution before the stretch, and keeps them
  // whatever StretchInto returns.
  params.Width = static_cast<int>(width);
  params.Height = static_cast<int>(height);
  if (rescaleHeight) {
    params.SetDpiY(params.DpiX);
  } else {
    params.SetDpiX(params.DpiY);
  }
  return StretchInto(bitmap, params.Width, params.Height, filtered, keepAlpha);
}

void ApplyDefaultDpi(TPxIOParams& params) {
  // Resolutions of 0 and 1 both count as unset.
  constexpr int kLowestDpi = 2;
  if (params.DpiX < kLowestDpi) params.SetDpiX(kDefaultDpi);
  if (params.DpiY < kLowestDpi) params.SetDpiY(kDefaultDpi);
}
