#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

constexpr int kPxmMaxValue = 65535;

// What the samples of a file stand for.
enum class TPxPxmTuple { BlackAndWhite, Gray, Rgb };

// The header of a portable bitmap, graymap, pixmap (P1 to P6) or arbitrary
// map (P7).
struct TPxPxmHeader {
  char kind = 0;  // the digit after "P"
  int width = 0;
  int height = 0;
  int depth = 0;   // samples per pixel
  int maxValue = 0;
  TPxPxmTuple tuple = TPxPxmTuple::Rgb;
  bool alpha = false;      // the last sample is opacity
  std::size_t dataStart = 0;  // offset of the first data byte

  bool Plain() const { return kind >= '1' && kind <= '3'; }
  // P4: 8 pixels per byte, a set bit black.
  bool PackedBits() const { return kind == '4'; }
  int SampleBytes() const { return maxValue > 255 ? 2 : 1; }
  // Bytes of a stored row of the raw kinds.
  std::int64_t RowBytes() const;
};

// Parses the header at the start of `bytes`; on failure returns false with
// the reason in `why`.
bool ParsePxmHeader(std::span<const std::uint8_t> bytes, TPxPxmHeader& header, std::string& why);

// Reads one portable map at the stream's position into `bitmap`: px1g for
// black and white, else px24RGB; with NativePixelFormat gray stays px8g
// (px16g above 8 bits) and 16-bit colour pxRGB48. Opacity becomes the alpha
// channel. `streamSize` bounds the image's bytes (0: the rest of the
// stream). Failure sets Aborting with the reason.
void ReadPxmStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                   TPxIOProgress& progress, std::int64_t streamSize);

// Writes `bitmap` by its pixel format: P4 for px1g, P5 for gray (16-bit for
// px16g), P6 for colour (16-bit for pxRGB48); P1 to P3 with PxmPlain; P7
// when the bitmap has an alpha channel.
void WritePxmStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress);
