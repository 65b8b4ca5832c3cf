/*
 * Colours as packed 0x00BBGGRR integers with byte accessors, and the three-byte palette entry
 * TPxRGB.
 */
#pragma once

#include <cstdint>

// A colour as 0x00BBGGRR.
using TColor = std::uint32_t;

constexpr std::uint8_t ColorRed(TColor c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t ColorGreen(TColor c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t ColorBlue(TColor c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr TColor MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // MakeColor(1, 2, 3) is 0x030201, and ColorRed reads back the low byte.
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

// A palette entry, stored blue, green, red.
struct TPxRGB {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;
  friend bool operator==(const TPxRGB&, const TPxRGB&) = default;
};
// This guarantees that a vector of TPxRGB is packed at three bytes per entry.
static_assert(sizeof(TPxRGB) == 3);
