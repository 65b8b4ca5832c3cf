// Palette building and mapping of every pixel of a 1000 x 1000 px24RGB photograph-like image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchImages.h"
#include "bitmap/Bitmap.h"
#include "bitmap/Quantizer.h"

namespace {

// Each image is 1000 x 1000 pixels, so every iteration maps 1,000,000 pixels.
constexpr int kSide = 1000;

// The palette is built inside the timed loop, because each iteration constructs a new quantizer.
// The sum of the indices goes to DoNotOptimize so that the lookups cannot be dropped.
void Quantize(benchmark::State& state, int colours) {
  auto bitmap = PhotoImage(kSide, kSide);
  if (!bitmap) {
    state.SkipWithError("bitmap not allocated");
    return;
  }
  // The buffer is allocated once, before timing, with room for one entry per colour.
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
  // Items are pixels, for example 5 iterations give 5,000,000.
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void Quantize256(benchmark::State& state) { Quantize(state, 256); }
void Quantize16(benchmark::State& state) { Quantize(state, 16); }

}  // namespace

BENCHMARK(Quantize256)->Unit(benchmark::kMillisecond);
BENCHMARK(Quantize16)->Unit(benchmark::kMillisecond);
