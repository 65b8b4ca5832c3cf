/*
 * Fills a bitmap with one value. FillPattern turns the value into the bytes of one pixel for the
 * format, and Fill repeats that pattern across a buffer of PixelBytesPerRow bytes and copies it
 * into each scanline. Fill then records in allMax_ whether the fill reached the format's maximum.
 */
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelConversion.h"

namespace {

using Byte = std::uint8_t;

// The value truncated into 0 .. maximum; NaN gives 0.
std::uint32_t Level(double value, std::uint32_t maximum) {
  // The negated test sends NaN, zero and negatives to 0; e.g. Level(300, 255) is 255 and
  // Level(12.9, 255) is 12.
  if (!(value > 0.0)) return 0;
  return value >= maximum ? maximum : static_cast<std::uint32_t>(value);
}

float FloatValue(double value) {
  // Clamping first keeps the narrowing cast in float's range; e.g. 1e300 becomes FLT_MAX.
  return static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX));
}

// The bytes of one pixel holding `value`; for px1g one byte of 8 pixels.
std::vector<Byte> FillPattern(TPxPixelFormat format, double value) {
  switch (format) {
    case px1g:
      // Any nonzero value sets all eight bits, so one byte sets eight pixels.
      return {static_cast<Byte>(value != 0.0 ? 0xFF : 0)};
    case px8p:
    case px8g:
      return {static_cast<Byte>(Level(value, 255))};
    case px16g: {
      const std::uint32_t v = Level(value, 65535);
      // Low byte first: 300 gives the bytes 0x2C, 0x01.
      return {static_cast<Byte>(v), static_cast<Byte>(v >> 8)};
    }
    case px32f: {
      const float v = FloatValue(value);
      std::vector<Byte> pixel(sizeof v);
      std::memcpy(pixel.data(), &v, sizeof v);
      return pixel;
    }
    default: {
      // A colour 0x00BBGGRR.
      const TColor c = Level(value, 0xFFFFFFFF);
      const Byte bgr[3] = {ColorBlue(c), ColorGreen(c), ColorRed(c)};
      std::vector<Byte> pixel(static_cast<std::size_t>(PixelFormatBits(format) / 8));
      PixelsFromBgr(format, bgr, pixel.data(), 1);
      return pixel;
    }
  }
}

}  // namespace

void TPxBitmap::Fill(double value) {
  if (IsEmpty()) return;
  const TPxPixelFormat format = PixelFormat();
  const std::vector<Byte> pattern = FillPattern(format, value);
  std::vector<Byte> row(static_cast<std::size_t>(PixelBytesPerRow()));
  // The pattern repeats cyclically, e.g. three bytes ten times for a 10-pixel px24RGB row. Row
  // padding is never written.
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = pattern[i % pattern.size()];
  for (int y = 0; y < Height(); ++y) {
    if (Byte* dst = Scanline(y)) std::memcpy(dst, row.data(), row.size());
  }
  // For px32f only an exact 1.0f counts; otherwise every pattern byte must be 0xFF.
  allMax_ = format == px32f
                ? FloatValue(value) == 1.0f
                : std::all_of(pattern.begin(), pattern.end(), [](Byte b) { return b == 0xFF; });
}
