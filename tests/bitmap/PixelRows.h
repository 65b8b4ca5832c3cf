#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "bitmap/Bitmap.h"

using Bytes = std::vector<std::uint8_t>;

// Little-endian 16-bit word.
inline Bytes Word(unsigned v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

inline Bytes Float(float v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The pixel bytes of a row.
inline Bytes RowBytes(const TPxBitmap& bitmap, int y) {
  const std::uint8_t* row = bitmap.Scanline(y);
  return Bytes(row, row + bitmap.PixelBytesPerRow());
}

// Writes `bytes` at the start of a row.
inline void SetRow(TPxBitmap& bitmap, int y, const Bytes& bytes) {
  std::memcpy(bitmap.Scanline(y), bytes.data(), bytes.size());
}

// The pixel bytes of every row, top row first.
inline Bytes PixelBytes(const TPxBitmap& bitmap) {
  Bytes bytes;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const Bytes row = RowBytes(bitmap, y);
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  return bytes;
}
