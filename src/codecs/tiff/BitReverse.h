#pragma once

#include <array>
#include <cstdint>

// Bit order within a byte, for data stored with FillOrder 2 (least
// significant bit first).

constexpr int kFillOrderMsbFirst = 1;
constexpr int kFillOrderLsbFirst = 2;

inline constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
    table[b] = static_cast<std::uint8_t>(r);
  }
  return table;
}();

inline std::uint8_t ReverseBits(std::uint8_t b) { return kReversedBits[b]; }

// The byte as the most-significant-bit-first codecs see it.
inline std::uint8_t InFillOrder(std::uint8_t b, int fillOrder) {
  return fillOrder == kFillOrderLsbFirst ? kReversedBits[b] : b;
}
