#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bitmap/Bitmap.h"

// Fills a px24RGB bitmap's rows with noise from a fixed seed.
inline void FillNoise(TPxBitmap& bitmap) {
  std::uint32_t seed = 1;
  for (int r = 0; r < bitmap.Height(); ++r) {
    std::uint8_t* row = bitmap.Scanline(r);
    for (int i = 0; i < bitmap.Width() * 3; ++i) {
      seed = seed * 1664525u + 1013904223u;
      row[i] = static_cast<std::uint8_t>(seed >> 24);
    }
  }
}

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

// A px24RGB picture like a downscaled camera photograph: a sky-to-ground
// gradient, soft-edged shapes of several sizes and mild noise, so that
// neighbouring pixels differ by a few levels at most; `seed` varies the
// shapes. Null when it cannot be allocated.
inline std::unique_ptr<TPxBitmap> SoftPhotoImage(int width, int height, std::uint32_t seed) {
  auto bitmap = std::make_unique<TPxBitmap>();
  if (!bitmap->Allocate(width, height, px24RGB)) return nullptr;
  const auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  struct Shape {
    float x, y, radius;
    int colour[3];
  };
  std::vector<Shape> shapes(12);
  for (Shape& s : shapes) {
    s = {static_cast<float>(next(width)), static_cast<float>(next(height)),
         static_cast<float>(std::max(width, height) / (4 + next(12))),
         {next(256), next(256), next(256)}};
  }
  const int horizon = height * (2 + next(4)) / 8;
  auto clamp8 = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    const float sky = static_cast<float>(y) / static_cast<float>(std::max(horizon, 1));
    for (int x = 0; x < width; ++x) {
      float rgb[3];
      if (y < horizon) {
        rgb[0] = 90 + 60 * sky, rgb[1] = 140 + 50 * sky, rgb[2] = 230 - 20 * sky;
      } else {
        const float ground = static_cast<float>(y - horizon) / static_cast<float>(height - horizon);
        rgb[0] = 110 - 50 * ground, rgb[1] = 120 - 40 * ground, rgb[2] = 60 - 30 * ground;
      }
      for (const Shape& s : shapes) {
        const float dx = (static_cast<float>(x) - s.x) / s.radius;
        const float dy = (static_cast<float>(y) - s.y) / s.radius;
        const float d2 = dx * dx + dy * dy;
        if (d2 >= 1.0f) continue;
        const float weight = (1.0f - d2) * (1.0f - d2);  // soft edge
        for (int c = 0; c < 3; ++c) rgb[c] += weight * (static_cast<float>(s.colour[c]) - rgb[c]);
      }
      for (int c = 0; c < 3; ++c) row[3 * x + 2 - c] = clamp8(rgb[c] + static_cast<float>(next(5) - 2));
    }
  }
  return bitmap;
}

// A scanned-page-like bilevel image as packed rows of (width + 7) / 8
// bytes, leftmost pixel in the top bit, 1 for black (WhiteIsZero): lines of
// text-like glyphs (two stems joined by a top and a middle bar) grouped into
// words, with margins.
inline std::vector<std::uint8_t> PageRows(int width, int height) {
  const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
  std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
  const auto black = [&](int x, int y) {
    pixels[static_cast<std::size_t>(y) * rowBytes + x / 8] |=
        static_cast<std::uint8_t>(0x80 >> (x % 8));
  };
  constexpr int kMargin = 250;
  constexpr int kLineHeight = 30;
  constexpr int kStem = 3;
  std::uint32_t seed = 7;
  const auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
  };
  for (int top = 300; top + kLineHeight < height - 300; top += 50) {
    int x = kMargin;
    while (true) {
      const int letters = 2 + next(8);
      int glyph = 12 + next(8);
      if (x + letters * (glyph + 3) >= width - kMargin) break;
      for (int l = 0; l < letters; ++l, x += glyph + 3, glyph = 12 + next(8)) {
        for (int y = top; y < top + kLineHeight; ++y) {
          const bool bar = y - top < kStem || std::abs(y - top - kLineHeight / 2) < kStem / 2 + 1;
          for (int dx = 0; dx < glyph; ++dx) {
            if (bar || dx < kStem || dx >= glyph - kStem) black(x + dx, y);
          }
        }
      }
      x += 15 + next(15);
    }
  }
  return pixels;
}

// The page of PageRows as a px1g bitmap (1 for white); null when it cannot
// be allocated.
inline std::unique_ptr<TPxBitmap> PageImage(int width, int height) {
  auto bitmap = std::make_unique<TPxBitmap>();
  if (!bitmap->Allocate(width, height, px1g)) return nullptr;
  const std::vector<std::uint8_t> rows = PageRows(width, height);
  const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rows.data() + static_cast<std::size_t>(y) * rowBytes;
    std::transform(in, in + rowBytes, bitmap->Scanline(y),
                   [](std::uint8_t b) { return static_cast<std::uint8_t>(~b); });
  }
  return bitmap;
}
