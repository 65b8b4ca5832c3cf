#pragma once

#include <cstdint>
#include <initializer_list>

// Pixel formats of a bitmap. The values are stored and compared as bytes.
enum TPxPixelFormat : std::uint8_t {
  pxNone = 0,
  px1g = 1,      // 8 pixels per byte, leftmost in the top bit; 1 white
  px8p = 2,      // palette index
  px8g = 3,      // gray byte
  px16g = 4,     // gray, unsigned 16-bit little-endian
  px24RGB = 5,   // blue, green, red
  px32f = 6,     // gray, 32-bit float 0.0 .. 1.0
  pxCMYK = 7,    // cyan, magenta, yellow, black, each stored inverted
  pxRGB48 = 8,   // red, green, blue as 16-bit words
  pxCIELab = 9,  // L*, a*, b* bytes
  px32RGB = 10,  // blue, green, red, fourth byte
};

constexpr int kPixelFormatCount = 11;

// A set of pixel formats, one bit per format value 0 .. 15.
class TPxPixelFormatSet {
 public:
  constexpr TPxPixelFormatSet() = default;
  constexpr TPxPixelFormatSet(std::initializer_list<TPxPixelFormat> formats) {
    for (TPxPixelFormat f : formats) bits_ |= Bit(f);
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool Contains(TPxPixelFormat f) const { return (bits_ & Bit(f)) != 0; }

 private:
  static constexpr std::uint16_t Bit(TPxPixelFormat f) {
    return static_cast<std::uint16_t>(1u << (f & 15));
  }
  std::uint16_t bits_ = 0;
};

int PixelFormatBits(TPxPixelFormat format);
int PixelFormatChannels(TPxPixelFormat format);
const char* PixelFormatName(TPxPixelFormat format);
bool IsValidPixelFormat(int value);

// Bytes of a stored row of `width` pixels padded to `alignment` bits (a
// multiple of 8), or -1 when that does not fit in 32 bits.
std::int64_t RowLengthFor(int width, int bits, int alignment);
