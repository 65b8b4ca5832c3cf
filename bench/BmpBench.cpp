// Loading and saving a 6000 x 4000 24-bit BMP image in a memory stream.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchImages.h"
#include "CodecLoops.h"
#include "codecs/bmp/Bmp.h"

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

void Load(TPxMemoryStream& stream, TPxBitmap& bitmap) {
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  std::unique_ptr<TPxMask> alpha;
  stream.Seek(0);
  ReadBmpStream(stream, bitmap, 0, params, progress, alpha, {});
}

void SaveBmp24(benchmark::State& state) {
  SaveLoop(state, PatternImage(kWidth, kHeight), Save);
}

void LoadBmp24(benchmark::State& state) {
  LoadLoop(state, PatternImage(kWidth, kHeight), Save, Load);
}

}  // namespace

BENCHMARK(LoadBmp24)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBmp24)->Unit(benchmark::kMillisecond);
