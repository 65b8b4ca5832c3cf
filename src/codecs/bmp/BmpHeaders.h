#pragma once

#include <cstdint>
#include <span>

#include "base/ByteCursor.h"
#include "bitmap/Color.h"

// On-disk structures of BMP files, all little-endian.

constexpr std::uint16_t kBmpSignature = 0x4D42;  // "BM"

enum TPxBmpCompressionCode : std::uint32_t {
  kBmpRgb = 0,
  kBmpRle8 = 1,
  kBmpRle4 = 2,
  kBmpBitFields = 3,
};

struct TPxBmpFileHeader {
  static constexpr int kSize = 14;

  std::uint16_t signature = kBmpSignature;
  std::uint32_t fileSize = 0;
  std::uint32_t pixelOffset = 0;

  void Read(TPxByteCursor& in);
  void Write(std::uint8_t* out) const;
};

// The OS/2 1.x core header.
struct TPxBmpCoreHeader {
  static constexpr int kSize = 12;

  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;

  void Read(TPxByteCursor& in);
  void Write(std::uint8_t* out) const;
};

// The Windows header; its 40-byte layout also starts the 64-byte OS/2 2.x
// header and the longer ones, whose remaining bytes stay zero here.
struct TPxBmpInfoHeader {
  static constexpr int kSize = 40;
  static constexpr int kOs2Size = 64;

  std::uint32_t size = kSize;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = kBmpRgb;
  std::uint32_t imageSize = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t colorsImportant = 0;

  void Read(TPxByteCursor& in);
  // Writes `size` bytes.
  void Write(std::uint8_t* out) const;
};

// Bytes of a stored row: width * bits rounded up to whole 32-bit words.
constexpr std::int64_t BmpRowLength(std::int64_t width, int bits) {
  return (width * bits + 31) / 32 * 4;
}

// Entry `index` of a colour table; black beyond its end.
inline TPxRGB BmpTableColour(std::span<const TPxRGB> colours, int index) {
  return index < static_cast<int>(colours.size()) ? colours[index] : TPxRGB{};
}
