#pragma once

#include <array>
#include <cstdint>

#include "base/ByteCursor.h"
#include "bitmap/Bitmap.h"
#include "bitmap/Color.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

constexpr std::uint8_t kPcxManufacturer = 10;
constexpr std::uint8_t kPcxPaletteMarker = 12;
constexpr int kPcxHeaderColours = 16;
constexpr int kPcxPaletteColours = 256;
constexpr int kPcxPaletteBytes = 3 * kPcxPaletteColours;

// The 128-byte file header; colours are stored red, green, blue.
struct TPxPcxHeader {
  static constexpr std::size_t kSize = 128;

  std::uint8_t manufacturer = kPcxManufacturer;
  std::uint8_t version = 0;
  std::uint8_t encoding = 0;
  std::uint8_t bitsPerPixel = 0;
  std::uint16_t xMin = 0;
  std::uint16_t yMin = 0;
  std::uint16_t xMax = 0;
  std::uint16_t yMax = 0;
  std::uint16_t dpiX = 0;
  std::uint16_t dpiY = 0;
  std::array<TPxRGB, kPcxHeaderColours> colours{};
  std::uint8_t planes = 0;
  std::uint16_t bytesPerLine = 0;
  std::uint16_t paletteInfo = 0;

  void Read(TPxByteCursor& in);
  void Write(std::uint8_t* out) const;  // kSize bytes
  int Width() const { return int{xMax} - int{xMin} + 1; }
  int Height() const { return int{yMax} - int{yMin} + 1; }
};

// Reads one PCX image at the stream's position into `bitmap` and the record.
// `streamSize` is the number of bytes of the image from that position (the
// 256-colour palette is its last 768 bytes). `headerOnly`: fill the record
// only. Failure sets Aborting.
void ReadPcxStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters, bool headerOnly,
                   TPxIOProgress& progress, std::int64_t streamSize);

// Writes `bitmap` as one PCX image at the stream's position with the depth
// the record's BitsPerSample and SamplesPerPixel ask for (1, 4, 8 or 24
// bits; others set Aborting). A short write sets Aborting.
void WritePcxStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress);
