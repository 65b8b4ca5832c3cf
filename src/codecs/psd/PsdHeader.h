#pragma once

#include <cstdint>
#include <string>

#include "base/ByteCursor.h"

// Colour modes of the file header.
enum TPxPsdMode : std::uint16_t {
  psdBitmap = 0,
  psdGray = 1,
  psdIndexed = 2,
  psdRgb = 3,
  psdCmyk = 4,
  psdDuotone = 8,
};

// Compression of the image data.
enum TPxPsdCompression : std::uint16_t { psdRaw = 0, psdPackBits = 1 };

// The 26-byte file header, big-endian.
struct TPxPsdHeader {
  static constexpr std::size_t kSize = 26;
  static constexpr int kMaxSide = 30000;
  static constexpr int kMaxChannels = 56;

  std::uint16_t version = 1;
  std::uint16_t channels = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint16_t depth = 8;
  std::uint16_t mode = psdRgb;

  void Read(TPxByteCursor& in);
  void Write(std::uint8_t* out) const;  // kSize bytes
  // Why the reader cannot take the header; empty when it can.
  std::string Unsupported() const;
  // Colour channels of the mode (without extra channels).
  int ColourChannels() const;
  std::int64_t RowBytes() const { return (std::int64_t{width} * depth + 7) / 8; }
};
