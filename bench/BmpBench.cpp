// Loading and saving a 6000 x 4000 24-bit BMP image in a memory stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BenchImages.h"
#include "codecs/Bmp.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Writes the image at the start of the stream; a reused stream keeps its memory.
void Save(TPxBitmap& bitmap, TPxMemoryStream& stream) {
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  stream.Seek(0);
  WriteBmpStream(stream, bitmap, params, false, progress);
}

// Both reuse their destination from one iteration to the next, as Memcpy24
// does, so that the figures compare the codec's work, not first page faults.
void SaveBmp24(benchmark::State& state) {
  auto bitmap = PatternImage(kWidth, kHeight);
  if (!bitmap) {
    state.SkipWithError("cannot allocate the image");
    return;
  }
  TPxMemoryStream stream;
  for (auto _ : state) {
    Save(*bitmap, stream);
    benchmark::DoNotOptimize(stream.Data().data());
  }
  state.SetBytesProcessed(state.iterations() * stream.Size());
}

void LoadBmp24(benchmark::State& state) {
  auto source = PatternImage(kWidth, kHeight);
  if (!source) {
    state.SkipWithError("cannot allocate the image");
    return;
  }
  TPxMemoryStream stream;
  Save(*source, stream);
  source.reset();
  TPxBitmap bitmap;
  for (auto _ : state) {
    stream.Seek(0);
    TPxIOParams params;
    bool aborting = false;
    TPxIOProgress progress(aborting);
    std::unique_ptr<TPxMask> alpha;
    ReadBmpStream(stream, bitmap, 0, params, progress, alpha, false, false, true);
    benchmark::DoNotOptimize(bitmap.Scanline(0));
  }
  state.SetBytesProcessed(state.iterations() * stream.Size());
}

}  // namespace

BENCHMARK(LoadBmp24)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBmp24)->Unit(benchmark::kMillisecond);
