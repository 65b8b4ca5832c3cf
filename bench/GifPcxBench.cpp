// GIF LZW coding of a 2000 x 2000 256-colour photograph, and loading and
// saving a 6000 x 4000 24-bit PCX image in a memory stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BenchImages.h"
#include "CodecLoops.h"
#include "codecs/gif/GifLzw.h"
#include "codecs/pcx/Pcx.h"

namespace {

// Passed to EncodeGifLzw beside the indices; 8 bits cover every index a px8p pixel can hold, 0 to
// 255.
constexpr int kGifSide = 2000;
constexpr int kGifBits = 8;
constexpr int kPcxWidth = 6000;
constexpr int kPcxHeight = 4000;

// The photograph quantized to 256 colours, as one index per pixel.
std::vector<std::uint8_t> PaletteIndices() {
  auto bitmap = PhotoImage(kGifSide, kGifSide);
  // An empty vector stands for a failed allocation; both GIF benchmarks test for it before timing
  // anything.
  if (!bitmap) return {};
  // After the switch to px8p, each row is read as kGifSide bytes, one palette index per pixel, so
  // only the first 2000 bytes of a scanline are copied.
  bitmap->SetPixelFormat(px8p);
  std::vector<std::uint8_t> indices;
  // Reserving all 4,000,000 indices up front keeps the 2000 row inserts from reallocating.
  indices.reserve(static_cast<std::size_t>(kGifSide) * kGifSide);
  for (int y = 0; y < kGifSide; ++y) {
    const std::uint8_t* row = bitmap->Scanline(y);
    indices.insert(indices.end(), row, row + kGifSide);
  }
  return indices;
}

// Each reuses its destination from one iteration to the next, so that the
// figures compare the codec's work, not first page faults.
void GifLzwEncode(benchmark::State& state) {
  const std::vector<std::uint8_t> indices = PaletteIndices();
  if (indices.empty()) {
    state.SkipWithError("cannot allocate the image");
    return;
  }
  TPxMemoryStream stream;
  for (auto _ : state) {
    // Rewinding makes each encoding overwrite the last from the start of the stream instead of
    // appending to it.
    stream.Seek(0);
    EncodeGifLzw(stream, kGifSide, kGifSide, kGifBits, indices.data(), false);
    benchmark::DoNotOptimize(stream.Data().data());
  }
  // Counted in pixels, 4,000,000 per iteration, so the rate reads as pixels per second.
  state.SetItemsProcessed(state.iterations() * kGifSide * kGifSide);
}

void GifLzwDecode(benchmark::State& state) {
  const std::vector<std::uint8_t> indices = PaletteIndices();
  if (indices.empty()) {
    state.SkipWithError("cannot allocate the image");
    return;
  }
  TPxMemoryStream stream;
  // Encoded once, outside the timed loop, so that only decoding is timed.
  EncodeGifLzw(stream, kGifSide, kGifSide, kGifBits, indices.data(), false);
  // Sized to the 4,000,000 indices that DecodeGifLzw fills for a 2000 x 2000 frame.
  std::vector<std::uint8_t> pixels(indices.size());
  for (auto _ : state) {
    stream.Seek(0);
    DecodeGifLzw(stream, kGifSide, kGifSide, pixels.data(), false);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kGifSide * kGifSide);
}

void SavePcx(TPxBitmap& bitmap, TPxMemoryStream& stream) {
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  stream.Seek(0);
  WritePcxStream(stream, bitmap, params, progress);
}

void LoadPcx(TPxMemoryStream& stream, TPxBitmap& bitmap) {
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  stream.Seek(0);
  // The stream holds only what SavePcx wrote, so its whole size is passed with it.
  ReadPcxStream(stream, bitmap, params, false, progress, stream.Size());
}

void SavePcx24(benchmark::State& state) {
  SaveLoop(state, PatternImage(kPcxWidth, kPcxHeight), SavePcx);
}

void LoadPcx24(benchmark::State& state) {
  LoadLoop(state, PatternImage(kPcxWidth, kPcxHeight), SavePcx, LoadPcx);
}

}  // namespace

BENCHMARK(GifLzwEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(GifLzwDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPcx24)->Unit(benchmark::kMillisecond);
BENCHMARK(SavePcx24)->Unit(benchmark::kMillisecond);
