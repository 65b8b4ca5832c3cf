#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ByteCursor.h"
#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Image types without their run-length bit.
constexpr std::uint8_t kTgaColourMapped = 1;
constexpr std::uint8_t kTgaTrueColour = 2;
constexpr std::uint8_t kTgaGray = 3;
constexpr std::uint8_t kTgaRunLengthBit = 8;

constexpr std::uint8_t kTgaAlphaBitsMask = 0x0F;
constexpr std::uint8_t kTgaRightToLeft = 0x10;
constexpr std::uint8_t kTgaTopDown = 0x20;

// The 18-byte file header, little-endian.
struct TPxTgaHeader {
  static constexpr std::size_t kSize = 18;

  std::uint8_t idLength = 0;
  std::uint8_t colourMapType = 0;
  std::uint8_t imageType = 0;
  std::uint16_t mapFirst = 0;
  std::uint16_t mapLength = 0;
  std::uint8_t mapEntryBits = 0;
  std::uint16_t xOrigin = 0;
  std::uint16_t yOrigin = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixelBits = 0;
  std::uint8_t descriptor = 0;

  void Read(TPxByteCursor& in);
  void Write(std::uint8_t* out) const;  // kSize bytes

  std::uint8_t Kind() const { return imageType & static_cast<std::uint8_t>(~kTgaRunLengthBit); }
  bool RunLength() const { return (imageType & kTgaRunLengthBit) != 0; }
  int AlphaBits() const { return descriptor & kTgaAlphaBitsMask; }
  bool TopDown() const { return (descriptor & kTgaTopDown) != 0; }
  bool RightToLeft() const { return (descriptor & kTgaRightToLeft) != 0; }
  int PixelBytes() const { return (pixelBits + 7) / 8; }
  int MapEntryBytes() const { return (mapEntryBits + 7) / 8; }
};

// Reads one Targa image at the stream's position into `bitmap` (px24RGB,
// with an alpha channel when the file has alpha; with NativePixelFormat a
// colour-mapped image without alpha is px8p and a gray one px8g) and fills
// the record. `streamSize` bounds the image's bytes (0: the rest of the
// stream). Failure sets Aborting with the reason.
void ReadTgaStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                   TPxIOProgress& progress, std::int64_t streamSize);

// Writes `bitmap` as a 24-bit Targa image, 32-bit when it has an alpha
// channel; run-length encoded when the record's TgaRle is on.
void WriteTgaStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress);
