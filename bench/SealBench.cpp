// Sealing a 6000 x 4000 px24RGB image: the key derivation once, then the
// pixels (sealing and opening again, so every run starts from the same image).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "BenchImages.h"
#include "bitmap/Bitmap.h"
#include "proc/ImageSeal.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr std::int64_t kPixelBytes = std::int64_t{kWidth} * kHeight * 3;
const TPxSealSalt kSalt{1, 2, 3};

void BM_SealKeyDerivation(benchmark::State& state) {
  for (auto _ : state) {
    TPxSealKey key = TPxSealKey::Derive("correct horse battery staple", kSalt, DefaultSealLimits());
    benchmark::DoNotOptimize(key.Bytes());
  }
}
BENCHMARK(BM_SealKeyDerivation)->Unit(benchmark::kMillisecond);

std::unique_ptr<TPxBitmap> NoisyBitmap() {
  auto bitmap = std::make_unique<TPxBitmap>(kWidth, kHeight, px24RGB);
  FillNoise(*bitmap);
  return bitmap;
}

// One seal of the whole image per iteration, with a key derived beforehand.
void BM_SealPixels(benchmark::State& state) {
  const TPxSealKey key = TPxSealKey::FromBytes({7}, kSalt, DefaultSealLimits());
  auto bitmap = NoisyBitmap();
  for (auto _ : state) {
    if (!SealBitmap(*bitmap, key)) state.SkipWithError("seal failed");
    state.PauseTiming();
    const auto header = ReadSealHeader(*bitmap);
    if (!header || !UnsealBitmap(*bitmap, *header, key)) state.SkipWithError("unseal failed");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_SealPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Verifying and opening a sealed image, key derived beforehand.
void BM_UnsealPixels(benchmark::State& state) {
  const TPxSealKey key = TPxSealKey::FromBytes({7}, kSalt, DefaultSealLimits());
  auto bitmap = NoisyBitmap();
  for (auto _ : state) {
    state.PauseTiming();
    SealBitmap(*bitmap, key);
    const auto header = ReadSealHeader(*bitmap);
    state.ResumeTiming();
    if (!header || !UnsealBitmap(*bitmap, *header, key)) state.SkipWithError("unseal failed");
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_UnsealPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
