// Palette building and mapping of every pixel of a 1000 x 1000 px24RGB photograph-like image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/Bitmap.h"
#include "codecs/Quantizer.h"

namespace {

constexpr int kSide = 1000;

std::uint8_t Clamp8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Smooth gradients with a little noise.
std::unique_ptr<TPxBitmap> MakePhoto() {
  auto bitmap = std::make_unique<TPxBitmap>();
  if (!bitmap->Allocate(kSide, kSide, px24RGB)) return nullptr;
  std::uint32_t seed = 1;
  auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 28) - 8;
  };
  for (int y = 0; y < kSide; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int x = 0; x < kSide; ++x) {
      const int r = 255 * x / (kSide - 1);
      const int g = 255 * y / (kSide - 1);
      const int b = 255 - (r + g) / 2 + (x * y) % 37;
      row[3 * x] = Clamp8(b + noise());
      row[3 * x + 1] = Clamp8(g + noise());
      row[3 * x + 2] = Clamp8(r + noise());
    }
  }
  return bitmap;
}

void Quantize(benchmark::State& state, int colours) {
  auto bitmap = MakePhoto();
  if (!bitmap) {
    state.SkipWithError("bitmap not allocated");
    return;
  }
  std::vector<TPxRGB> palette(static_cast<std::size_t>(colours));
  for (auto _ : state) {
    TPxQuantizer quantizer(*bitmap, colours, palette.data());
    int sum = 0;
    for (int y = 0; y < kSide; ++y) {
      const std::uint8_t* row = bitmap->Scanline(y);
      for (int x = 0; x < kSide; ++x, row += 3) sum += quantizer.ColourIndex(TPxRGB{row[0], row[1], row[2]});
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void Quantize256(benchmark::State& state) { Quantize(state, 256); }
void Quantize16(benchmark::State& state) { Quantize(state, 16); }

}  // namespace

BENCHMARK(Quantize256)->Unit(benchmark::kMillisecond);
BENCHMARK(Quantize16)->Unit(benchmark::kMillisecond);
