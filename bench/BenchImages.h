#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "bitmap/Bitmap.h"

// A px24RGB image whose bytes vary with position; null when it cannot be
// allocated.
inline std::unique_ptr<TPxBitmap> PatternImage(int width, int height) {
  auto bitmap = std::make_unique<TPxBitmap>();
  if (!bitmap->Allocate(width, height, px24RGB)) return nullptr;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int i = 0; i < width * 3; ++i) row[i] = static_cast<std::uint8_t>(i * 7 + y);
  }
  return bitmap;
}

// A px24RGB photograph-like image: smooth gradients with a little noise;
// null when it cannot be allocated.
inline std::unique_ptr<TPxBitmap> PhotoImage(int width, int height) {
  auto bitmap = std::make_unique<TPxBitmap>();
  if (!bitmap->Allocate(width, height, px24RGB)) return nullptr;
  std::uint32_t seed = 1;
  auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 28) - 8;
  };
  auto clamp8 = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int x = 0; x < width; ++x) {
      const int r = 255 * x / std::max(width - 1, 1);
      const int g = 255 * y / std::max(height - 1, 1);
      const int b = 255 - (r + g) / 2 + (x * y) % 37;
      row[3 * x] = clamp8(b + noise());
      row[3 * x + 1] = clamp8(g + noise());
      row[3 * x + 2] = clamp8(r + noise());
    }
  }
  return bitmap;
}
