#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/Color.h"

// Up to 256 distinct colours in the order they were added, with a hash
// index from colour to position.
class TExactPalette {
 public:
  TExactPalette() { keys_.fill(kEmpty); }

  // Position of the colour, or -1.
  int Find(TPxRGB colour) const {
    const std::uint32_t key = Key(colour);
    for (std::size_t slot = Slot(key);; slot = (slot + 1) & kSlotMask) {
      if (keys_[slot] == key) return positions_[slot];
      if (keys_[slot] == kEmpty) return -1;
    }
  }

  // Appends a colour that Find does not know; false when 256 are held.
  bool Add(TPxRGB colour) {
    if (colours_.size() == kMaxColours) return false;
    const std::uint32_t key = Key(colour);
    std::size_t slot = Slot(key);
    while (keys_[slot] != kEmpty) slot = (slot + 1) & kSlotMask;
    keys_[slot] = key;
    positions_[slot] = static_cast<std::uint16_t>(colours_.size());
    colours_.push_back(colour);
    return true;
  }

  const std::vector<TPxRGB>& Colours() const { return colours_; }

 private:
  static constexpr std::size_t kMaxColours = 256;
  static constexpr std::size_t kSlots = 1024;  // at most a quarter full
  static constexpr std::size_t kSlotMask = kSlots - 1;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no colour has this key
  static constexpr std::uint32_t kHashMultiplier = 2654435761u;
  static constexpr int kSlotBits = 10;

  static std::uint32_t Key(TPxRGB c) {
    return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
  }
  static std::size_t Slot(std::uint32_t key) { return (key * kHashMultiplier) >> (32 - kSlotBits); }

  std::array<std::uint32_t, kSlots> keys_;
  std::array<std::uint16_t, kSlots> positions_{};
  std::vector<TPxRGB> colours_;
};
