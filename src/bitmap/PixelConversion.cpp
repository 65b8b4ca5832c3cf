/*
 * Converts pixels between formats by passing each row through blue, green, red bytes. kRows holds,
 * per format, one function into BGR and one out of it. ConvertRows chains the source's function
 * with the target's, row by row, through one scratch row. Conversions into px8p take other paths:
 * px1g bits become indexes 0 and 1, and px24RGB goes through the quantizer. ConvertPixels first
 * routes other sources through px24RGB. RowParams carries the source palette, the px16g value
 * range and the px1g choice between dither and threshold; its y is set per row for the dither
 * pattern.
 */
#include "bitmap/PixelConversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/Endian.h"
#include "bitmap/CieLab.h"
#include "bitmap/GrayWeights.h"
#include "bitmap/Quantizer.h"

namespace {

using Byte = std::uint8_t;

// What the row converters need beyond the pixels.
struct RowParams {
  // Filled by SourceParams only when the source is px8p.
  std::array<TPxRGB, 256> palette{};  // px8p source
  std::int64_t rangeMin = 0;          // px16g source, used when rangeMax > rangeMin
  std::int64_t rangeMax = 0;
  bool dither = false;  // px1g target: ordered dither, else threshold
  int threshold = 0;
  int y = 0;
};

// Converts `width` pixels of one row.
using RowFn = void (*)(const Byte* in, Byte* out, int width, const RowParams& p);

// Classic 8 x 8 Bayer order.
constexpr Byte kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Threshold 0 .. 62 for pixel (x, y): scaled so that white (level 63) sets every bit.
int DitherThreshold(int x, int y) { return kBayer[y & 7][x & 7] * 63 / 64; }

bool BitAt(const Byte* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

void PutBgr(Byte* out, Byte b, Byte g, Byte r) {
  out[0] = b;
  out[1] = g;
  out[2] = r;
}

Byte Gray16Level(unsigned v, const RowParams& p) {
  // Without a range, the high byte is used. With min 1000 and max 3000, v 2000 gives 1000 * 255 /
  // 2000 = 127; values outside the range are clamped first.
  if (p.rangeMax <= p.rangeMin) return static_cast<Byte>(v >> 8);
  const std::int64_t c = std::clamp<std::int64_t>(v, p.rangeMin, p.rangeMax);
  return static_cast<Byte>((c - p.rangeMin) * 255 / (p.rangeMax - p.rangeMin));
}

Byte FloatLevel(float v) {
  // NaN fails the comparison and gives 0. Values in between truncate: 0.5 gives 127.
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<Byte>(static_cast<double>(v) * 255.0);
}

// Rows into blue, green, red.

void BitsToBgr(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, out += 3) std::memset(out, BitAt(in, x) ? 255 : 0, 3);
}

void IndexesToBgr(const Byte* in, Byte* out, int width, const RowParams& p) {
  for (int x = 0; x < width; ++x, out += 3) {
    const TPxRGB& e = p.palette[in[x]];
    PutBgr(out, e.b, e.g, e.r);
  }
}

void GrayToBgr(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, out += 3) std::memset(out, in[x], 3);
}

void Gray16ToBgr(const Byte* in, Byte* out, int width, const RowParams& p) {
  for (int x = 0; x < width; ++x, in += 2, out += 3)
    std::memset(out, Gray16Level(LoadLE16(in), p), 3);
}

void FloatToBgr(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    float v;
    std::memcpy(&v, in, sizeof v);
    std::memset(out, FloatLevel(v), 3);
  }
}

void CmykToBgr(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    // The channels are stored inverted, so in[0], in[1] and in[2] already act as red, green and
    // blue levels, scaled by the fourth byte. Example: 200 with a fourth byte of 128 gives 100.
    PutBgr(out, static_cast<Byte>(in[2] * in[3] / 255), static_cast<Byte>(in[1] * in[3] / 255),
           static_cast<Byte>(in[0] * in[3] / 255));
  }
}

void Rgb48ToBgr(const Byte* in, Byte* out, int width, const RowParams&) {
  // Takes the high byte of each little-endian word: in[1] for red, in[3] for green, in[5] for
  // blue.
  for (int x = 0; x < width; ++x, in += 6, out += 3) PutBgr(out, in[5], in[3], in[1]);
}

void LabRowToBgr(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, in += 3, out += 3) LabToBgr(in, out);
}

void Bgr32ToBgr(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) PutBgr(out, in[0], in[1], in[2]);
}

void CopyBgr(const Byte* in, Byte* out, int width, const RowParams&) {
  std::memcpy(out, in, static_cast<std::size_t>(width) * 3);
}

// Rows out of blue, green, red.

void BgrToBits(const Byte* in, Byte* out, int width, const RowParams& p) {
  // The row is zeroed first because the loop only ORs in white bits; this also clears the unused
  // bits of the last byte.
  std::memset(out, 0, (static_cast<std::size_t>(width) + 7) / 8);
  for (int x = 0; x < width; ++x, in += 3) {
    const int gray = GrayOf(in[2], in[1], in[0]);
    // gray / 4 is 0 .. 63, compared against dither thresholds 0 .. 62. So gray 255 is white
    // everywhere, and gray 0 is black everywhere. Without dither, a pixel is white when it reaches
    // the threshold taken from the mean gray.
    const bool white = p.dither ? DitherThreshold(x, p.y) < gray / 4 : gray >= p.threshold;
    if (white) out[x >> 3] |= static_cast<Byte>(0x80 >> (x & 7));
  }
}

void BgrToGray(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, in += 3) out[x] = GrayOf(in[2], in[1], in[0]);
}

void BgrToGray16(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, in += 3, out += 2)
    StoreLE16(out, static_cast<std::uint16_t>((in[2] * 54484u + in[1] * 183241u + in[0] * 19275u) / 1000));
}

void BgrToFloat(const Byte* in, Byte* out, int width, const RowParams&) {
  // (0.2126 r + 0.7152 g + 0.0722 b) / 255, exact at black and white.
  for (int x = 0; x < width; ++x, in += 3, out += 4) {
    const float v = static_cast<float>((in[2] * 2126 + in[1] * 7152 + in[0] * 722) / 2550000.0);
    std::memcpy(out, &v, sizeof v);
  }
}

void BgrToCmyk(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, in += 3, out += 4) {
    // m is the largest channel, at least 1 so the divisions never see zero. Example: BGR 50, 100,
    // 200 gives 255, 127, 63 with a fourth byte of 200. CmykToBgr turns this back into 49, 99,
    // 200.
    const int m = std::max({in[0], in[1], in[2], Byte{1}});
    out[0] = static_cast<Byte>(in[2] * 255 / m);
    out[1] = static_cast<Byte>(in[1] * 255 / m);
    out[2] = static_cast<Byte>(in[0] * 255 / m);
    out[3] = static_cast<Byte>(m);
  }
}

void BgrToRgb48(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, in += 3, out += 6) {
    // Multiplying by 257 maps 0 .. 255 onto 0 .. 65535, so white becomes 65535.
    StoreLE16(out, static_cast<std::uint16_t>(in[2] * 257u));
    StoreLE16(out + 2, static_cast<std::uint16_t>(in[1] * 257u));
    StoreLE16(out + 4, static_cast<std::uint16_t>(in[0] * 257u));
  }
}

void BgrRowToLab(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, in += 3, out += 3) BgrToLab(in, out);
}

void BgrToBgr32(const Byte* in, Byte* out, int width, const RowParams&) {
  for (int x = 0; x < width; ++x, in += 3, out += 4) {
    PutBgr(out, in[0], in[1], in[2]);
    out[3] = 255;
  }
}

struct FormatRows {
  RowFn toBgr;
  RowFn fromBgr;  // px8p: needs the colour quantizer
};

// Indexed by format value, so the rows must follow the enum order 0 .. 10. px8p has no function
// out of BGR, since picking indexes needs the quantizer.
constexpr FormatRows kRows[kPixelFormatCount] = {
    {nullptr, nullptr},          // pxNone
    {BitsToBgr, BgrToBits},      // px1g
    {IndexesToBgr, nullptr},     // px8p
    {GrayToBgr, BgrToGray},      // px8g
    {Gray16ToBgr, BgrToGray16},  // px16g
    {CopyBgr, CopyBgr},          // px24RGB
    {FloatToBgr, BgrToFloat},    // px32f
    {CmykToBgr, BgrToCmyk},      // pxCMYK
    {Rgb48ToBgr, BgrToRgb48},    // pxRGB48
    {LabRowToBgr, BgrRowToLab},  // pxCIELab
    {Bgr32ToBgr, BgrToBgr32},    // px32RGB
};

void ClearPadding(const TPxBitmap& bitmap, Byte* row) {
  const int pixelBytes = bitmap.PixelBytesPerRow();
  // The bytes between the last pixel byte and the stored row length. Converters never write them,
  // so they are zeroed here.
  const int padding = bitmap.RowLength() - pixelBytes;
  if (padding > 0) std::memset(row + pixelBytes, 0, static_cast<std::size_t>(padding));
}

RowParams SourceParams(const TPxBitmap& source) {
  RowParams p;
  if (source.PixelFormat() == px8p) {
    // All 256 entries are read, whatever number the source palette uses.
    for (int i = 0; i < 256; ++i) source.GetPaletteEntry(i, p.palette[i]);
  }
  if (source.HasValueRange()) {
    p.rangeMin = source.ValueRangeMin();
    p.rangeMax = source.ValueRangeMax();
  }
  return p;
}

// Gray level of the mean colour; each channel's mean is the integer mean of
// the rows' integer means.
int MeanGray(const TPxBitmap& source, RowFn toBgr, int width, int height, const RowParams& p,
             std::vector<Byte>& bgr) {
  // Each row's mean is truncated before the rows are averaged. Example: blue values 1, 1, 2 give a
  // row mean of 4 / 3 = 1.
  std::uint64_t sums[3] = {};
  for (int y = 0; y < height; ++y) {
    const Byte* in = source.Scanline(y);
    if (!in) continue;
    toBgr(in, bgr.data(), width, p);
    std::uint64_t row[3] = {};
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[c] += bgr[3 * x + c];
    for (int c = 0; c < 3; ++c) sums[c] += row[c] / static_cast<std::uint64_t>(width);
  }
  const auto mean = [&](int c) {
    return static_cast<Byte>(sums[c] / static_cast<std::uint64_t>(height));
  };
  return GrayOf(mean(2), mean(1), mean(0));
}

// px1g into px8p: index 0 black, index 1 white, two colours used.
void BitsToIndexes(const TPxBitmap& source, TPxBitmap& target, int width, int height) {
  target.SetPaletteEntry(0, TPxRGB{0, 0, 0});
  target.SetPaletteEntry(1, TPxRGB{255, 255, 255});
  target.SetPaletteUsed(2);
  for (int y = 0; y < height; ++y) {
    const Byte* in = source.Scanline(y);
    Byte* out = target.Scanline(y);
    if (!in || !out) continue;
    // A white bit (1) becomes index 1, which is the white entry.
    for (int x = 0; x < width; ++x) out[x] = BitAt(in, x);
    ClearPadding(target, out);
  }
}

// px24RGB into px8p: the quantizer's palette of up to PaletteUsed colours and
// the quantizer's index for every pixel.
void QuantizeRows(const TPxBitmap& source, TPxBitmap& target, int width, int height) {
  // The source's PaletteUsed serves as the wanted colour count, clamped to 1 .. 256.
  const int colours = std::clamp(source.PaletteUsed(), 1, 256);
  std::array<TPxRGB, 256> palette{};
  const TPxQuantizer quantizer(source, colours, palette.data());
  for (int i = 0; i < 256; ++i) target.SetPaletteEntry(i, palette[i]);
  target.SetPaletteUsed(colours);
  for (int y = 0; y < height; ++y) {
    const Byte* in = source.Scanline(y);
    Byte* out = target.Scanline(y);
    if (!in || !out) continue;
    for (int x = 0; x < width; ++x, in += 3) {
      // The pixel's blue, green and red bytes go into TPxRGB in stored order, the same order the
      // palette entries use.
      out[x] = static_cast<Byte>(quantizer.ColourIndex(TPxRGB{in[0], in[1], in[2]}));
    }
    ClearPadding(target, out);
  }
}

}  // namespace

bool NeedsQuantizer(TPxPixelFormat from, TPxPixelFormat to) { return to == px8p && from != px1g; }

void ConvertRows(const TPxBitmap& source, TPxBitmap& target) {
  const TPxPixelFormat from = source.PixelFormat();
  const TPxPixelFormat to = target.PixelFormat();
  // Only the area the two bitmaps share is converted.
  const int width = std::min(source.Width(), target.Width());
  const int height = std::min(source.Height(), target.Height());
  if (width < 1 || height < 1 || !IsValidPixelFormat(from) || !IsValidPixelFormat(to)) return;
  if (NeedsQuantizer(from, to)) {
    // Sources other than px24RGB write nothing here; ConvertPixels turns them into px24RGB first.
    if (from == px24RGB) QuantizeRows(source, target, width, height);
    return;
  }
  // Only px1g sources reach this line with a px8p target.
  if (to == px8p) return BitsToIndexes(source, target, width, height);
  const RowFn toBgr = kRows[from].toBgr;
  const RowFn fromBgr = kRows[to].fromBgr;
  if (!toBgr || !fromBgr) return;

  RowParams p = SourceParams(source);
  std::vector<Byte> bgr(static_cast<std::size_t>(width) * 3);
  if (to == px1g) {
    // BlackWhiteMode 0 selects ordered dithering. Any other value sets a threshold at the mean
    // gray, which costs an extra pass over all rows.
    p.dither = source.BlackWhiteMode() == 0;
    if (!p.dither) p.threshold = MeanGray(source, toBgr, width, height, p, bgr);
  }
  for (int y = 0; y < height; ++y) {
    const Byte* in = source.Scanline(y);
    if (!in) continue;
    toBgr(in, bgr.data(), width, p);
    Byte* out = target.Scanline(y);
    if (!out) continue;
    // Tells BgrToBits which row of the dither pattern to use.
    p.y = y;
    fromBgr(bgr.data(), out, width, p);
    ClearPadding(target, out);
  }
}

void PixelsFromBgr(TPxPixelFormat format, const std::uint8_t* bgr, std::uint8_t* out, int count) {
  // Uses default RowParams: no palette, no range, no dither and threshold 0. Formats whose output
  // needs those are refused, and for them nothing is written.
  if (!IsValidPixelFormat(format) || format == px1g || !kRows[format].fromBgr) return;
  kRows[format].fromBgr(bgr, out, count, RowParams{});
}

void BgrFromPixels(TPxPixelFormat format, const std::uint8_t* in, std::uint8_t* bgr, int count) {
  if (!IsValidPixelFormat(format) || format == px8p || !kRows[format].toBgr) return;
  // With default RowParams, px16g has no range, so the high byte of each word gives the level.
  kRows[format].toBgr(in, bgr, count, RowParams{});
}

void TPxBitmap::ConvertPixels(TPxPixelFormat format) {
  // Palettes are built from px24RGB only, so the bitmap is converted to px24RGB first and then
  // converted again. If the first step failed, the format stays as it was.
  if (NeedsQuantizer(PixelFormat(), format) && PixelFormat() != px24RGB) {
    ConvertPixels(px24RGB);  // palettes are built from colours
    if (PixelFormat() != px24RGB) return;
  }
  TPxBitmap target;
  target.CopySettingsFrom(*this);
  // If allocation fails, the bitmap keeps its pixels and format.
  if (!target.Allocate(Width(), Height(), format)) return;
  ConvertRows(*this, target);
  AdoptStorageOf(target);
}
