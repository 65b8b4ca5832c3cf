// Loading and saving a 6000 x 4000 24-bit BMP image in a memory stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/Bmp.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::unique_ptr<TPxBitmap> MakeImage() {
  auto bitmap = std::make_unique<TPxBitmap>();
  if (!bitmap->Allocate(kWidth, kHeight, px24RGB)) return nullptr;
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int i = 0; i < kWidth * 3; ++i) row[i] = static_cast<std::uint8_t>(i * 7 + y);
  }
  return bitmap;
}

std::vector<std::uint8_t> Save(TPxBitmap& bitmap) {
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  WriteBmpStream(stream, bitmap, params, false, progress);
  return stream.Data();
}

void SaveBmp24(benchmark::State& state) {
  auto bitmap = MakeImage();
  if (!bitmap) {
    state.SkipWithError("cannot allocate the image");
    return;
  }
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const auto file = Save(*bitmap);
    bytes += static_cast<std::int64_t>(file.size());
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(bytes);
}

void LoadBmp24(benchmark::State& state) {
  auto source = MakeImage();
  if (!source) {
    state.SkipWithError("cannot allocate the image");
    return;
  }
  TPxMemoryStream stream(Save(*source));
  source.reset();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    stream.Seek(0);
    TPxBitmap bitmap;
    TPxIOParams params;
    bool aborting = false;
    TPxIOProgress progress(aborting);
    std::unique_ptr<TPxMask> alpha;
    ReadBmpStream(stream, bitmap, 0, params, progress, alpha, false, false, true);
    bytes += stream.Size();
    benchmark::DoNotOptimize(bitmap.Scanline(0));
  }
  state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK(LoadBmp24)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBmp24)->Unit(benchmark::kMillisecond);
