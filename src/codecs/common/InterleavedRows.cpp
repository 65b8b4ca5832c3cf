/*
 * Converts rows of interleaved samples to and from bitmaps; each row holds one or three colour
 * samples and an optional alpha sample, each one or two bytes. Colour goes into px8g, px16g,
 * px24RGB or pxRGB48, and alpha into a separate channel of one byte per pixel.
 * StoreInterleavedRows reads rows at a given stride into a bitmap prepared by AllocateFor,
 * reporting progress per row. InterleaveRows builds a packed buffer of RowBytes per row. Two-byte
 * samples are little-endian, and the layout's bgr flag says whether colour samples come blue
 * first.
 */
#include "codecs/common/InterleavedRows.h"

#include <algorithm>
#include <cstring>

#include "base/Endian.h"

namespace {

constexpr int kWordBits = 16;
// Multiplying by 257 copies a byte into both halves of a word: 0xFF becomes 0xFFFF and 0x80
// becomes 0x8080.
constexpr unsigned kByteToWord = 257;

// A word of `bits` significant bits moved to the top of 16 bits, the low
// bits zero, as libheif's own tool writes them.
std::uint16_t Widen(unsigned value, int bits) {
  if (bits >= kWordBits) return static_cast<std::uint16_t>(value);
  // A 10-bit 0x3FF becomes 0xFFC0; values of 16 bits or more are kept as they are.
  return static_cast<std::uint16_t>(value << (kWordBits - bits));
}

// The colour samples of one row in the bitmap's order.
void StoreColourRow(const std::uint8_t* in, const TPxInterleavedLayout& layout,
                    std::uint8_t* out) {
  const int samples = layout.Samples();
  const int bytes = layout.bytesPerSample;
  if (bytes == 1 && layout.colours == 1) {
    // Grey bytes take each pixel's first sample and skip the rest, such as alpha.
    for (int x = 0; x < layout.width; ++x) out[x] = in[x * samples];
  } else if (bytes == 1) {
    // px24RGB is blue, green, red.
    const int first = layout.bgr ? 0 : 2;
    const int last = 2 - first;
    for (int x = 0; x < layout.width; ++x, in += samples, out += 3) {
      out[0] = in[first];
      out[1] = in[1];
      out[2] = in[last];
    }
  } else {
    // px16g and pxRGB48 hold little-endian words, red first.
    for (int x = 0; x < layout.width; ++x, in += samples * 2) {
      for (int c = 0; c < layout.colours; ++c, out += 2) {
        // Three bgr colours are reversed so the output is red first; grey has only c = 0.
        const int from = layout.colours == 3 && layout.bgr ? 2 - c : c;
        StoreLE16(out, Widen(LoadLE16(in + from * 2), layout.significantBits));
      }
    }
  }
}

void StoreAlphaRow(const std::uint8_t* in, const TPxInterleavedLayout& layout,
                   std::uint8_t* out) {
  const int step = layout.Samples() * layout.bytesPerSample;
  // The alpha sample's top byte.
  const int at = layout.colours * layout.bytesPerSample;
  in += at;
  if (layout.bytesPerSample == 1) {
    for (int x = 0; x < layout.width; ++x, in += step) out[x] = *in;
  } else {
    for (int x = 0; x < layout.width; ++x, in += step)
      out[x] = static_cast<std::uint8_t>(Widen(LoadLE16(in), layout.significantBits) >> 8);
  }
}

void InterleaveColourRow(const std::uint8_t* in, TPxPixelFormat format,
                         const TPxInterleavedLayout& layout, std::uint8_t* out) {
  const int samples = layout.Samples();
  const int bytes = layout.bytesPerSample;
  if (format == px8g || format == px16g) {
    // Grey copies each sample's bytes unchanged, leaving room for alpha between pixels.
    for (int x = 0; x < layout.width; ++x, in += bytes, out += samples * bytes)
      std::memcpy(out, in, static_cast<std::size_t>(bytes));
    return;
  }
  if (format == px24RGB) {
    const int first = layout.bgr ? 0 : 2;
    const int last = 2 - first;
    for (int x = 0; x < layout.width; ++x, in += 3, out += samples) {
      out[0] = in[first];
      out[1] = in[1];
      out[2] = in[last];
    }
    return;
  }
  // For pxRGB48, each pixel reads 6 bytes, and each word is copied unchanged apart from the colour
  // order.
  for (int x = 0; x < layout.width; ++x, in += 6, out += samples * 2) {
    for (int c = 0; c < 3; ++c) {
      const int from = layout.bgr ? 2 - c : c;
      std::memcpy(out + c * 2, in + from * 2, 2);
    }
  }
}

void InterleaveAlphaRow(const std::uint8_t* in, const TPxInterleavedLayout& layout,
                        std::uint8_t* out) {
  const int step = layout.Samples() * layout.bytesPerSample;
  out += layout.colours * layout.bytesPerSample;
  for (int x = 0; x < layout.width; ++x, out += step) {
    if (layout.bytesPerSample == 1)
      *out = in[x];
    else
      StoreLE16(out, static_cast<std::uint16_t>(in[x] * kByteToWord));
  }
}

}  // namespace

TPxPixelFormat PixelFormatFor(const TPxInterleavedLayout& layout) {
  if (layout.colours == 1) return layout.bytesPerSample == 1 ? px8g : px16g;
  return layout.bytesPerSample == 1 ? px24RGB : pxRGB48;
}

bool AllocateFor(const TPxInterleavedLayout& layout, TPxBitmap& bitmap) {
  if (!bitmap.Allocate(layout.width, layout.height, PixelFormatFor(layout))) return false;
  // Without alpha, any alpha channel is removed; with alpha, success needs the bitmap to hold a
  // channel after allocating.
  if (!layout.alpha) {
    bitmap.RemoveAlphaChannel();
    return true;
  }
  return bitmap.AlphaChannel() != nullptr;
}

void StoreInterleavedRows(const std::uint8_t* data, std::size_t stride,
                          const TPxInterleavedLayout& layout, TPxBitmap& bitmap,
                          TPxIOProgress& progress) {
  progress.StartRows(layout.height);
  TPxBitmap* alpha = layout.alpha ? bitmap.AlphaChannel() : nullptr;
  // Stops at an abort request, leaving the remaining rows unwritten.
  for (int y = 0; y < layout.height && !progress.IsAborting(); ++y) {
    // Rows are `stride` bytes apart, which may exceed the packed row length.
    const std::uint8_t* row = data + stride * static_cast<std::size_t>(y);
    StoreColourRow(row, layout, bitmap.Scanline(y));
    if (alpha != nullptr) StoreAlphaRow(row, layout, alpha->Scanline(y));
    progress.RowDone(y + 1);
  }
}

std::vector<std::uint8_t> InterleaveRows(const TPxBitmap& colour, TPxBitmap* alpha,
                                         const TPxInterleavedLayout& layout) {
  // The buffer is zero-initialised, so when the layout has alpha but no alpha bitmap is given,
  // those samples stay 0.
  std::vector<std::uint8_t> data(layout.RowBytes() * static_cast<std::size_t>(layout.height));
  for (int y = 0; y < layout.height; ++y) {
    std::uint8_t* out = data.data() + layout.RowBytes() * static_cast<std::size_t>(y);
    InterleaveColourRow(colour.Scanline(y), colour.PixelFormat(), layout, out);
    if (layout.alpha && alpha != nullptr) InterleaveAlphaRow(alpha->Scanline(y), layout, out);
  }
  return data;
}
