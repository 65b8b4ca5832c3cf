/*
 * Test helper that reverses the bit order of every byte in a buffer.
 */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codecs/tiff/BitReverse.h"

inline std::vector<std::uint8_t> BitReversed(std::vector<std::uint8_t> bytes) {
  for (auto& b : bytes) b = ReverseBits(b);
  return bytes;
}
