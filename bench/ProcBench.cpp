// Throughput of the processing operations on a 6000 x 4000 px24RGB image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BenchImages.h"
#include "bitmap/Bitmap.h"
#include "proc/ImageProc.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr std::int64_t kPixelBytes = std::int64_t{kWidth} * kHeight * 3;
constexpr std::int64_t kInMemory = std::numeric_limits<std::int64_t>::max();

// A noisy picture, in memory or in a temporary file by the threshold.
std::unique_ptr<TPxBitmap> MakeBitmap(std::int64_t fileStorageThreshold) {
  auto bitmap = std::make_unique<TPxBitmap>();
  bitmap->SetFileStorageThreshold(fileStorageThreshold);
  if (!bitmap->Allocate(kWidth, kHeight, px24RGB)) return nullptr;
  FillNoise(*bitmap);
  return bitmap;
}

// Runs op on a processing object over a fresh bitmap in the given storage;
// `bytes` is what one run works through.
template <class Op>
void RunOnBitmap(benchmark::State& state, std::int64_t threshold, TPxLocation expected, Op op,
                 std::int64_t bytes = kPixelBytes) {
  auto bitmap = MakeBitmap(threshold);
  if (!bitmap || bitmap->Location() != expected) {
    state.SkipWithError("bitmap not allocated in the expected storage");
    return;
  }
  TImageProc proc(*bitmap);
  for (auto _ : state) op(proc);
  state.SetBytesProcessed(state.iterations() * bytes);
}

const std::string& HiddenText() {
  static const std::string text(1000, 'h');
  return text;
}

// Carrier bytes that hold the header and the text.
constexpr std::int64_t kHiddenTextCarrierBytes = 8 * (8 + 1000);

void Memcpy24(benchmark::State& state) {
  auto bitmap = MakeBitmap(kInMemory);
  if (!bitmap) {
    state.SkipWithError("bitmap not allocated");
    return;
  }
  const std::size_t rowBytes = kWidth * 3;
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(kPixelBytes));
  for (auto _ : state) {
    for (int r = 0; r < kHeight; ++r)
      std::memcpy(copy.data() + r * rowBytes, bitmap->Scanline(r), rowBytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}

// The argument is the number of threads.
void Encrypt24(benchmark::State& state) {
  const auto threads = static_cast<int>(state.range(0));
  RunOnBitmap(state, kInMemory, pxMemory, [threads](TImageProc& proc) {
    proc.Threads = threads;
    proc.Encrypt("Veilpix");
  });
}

void Decrypt24(benchmark::State& state) {
  RunOnBitmap(state, kInMemory, pxMemory, [](TImageProc& proc) { proc.Decrypt("Veilpix"); });
}

void Encrypt24TempFile(benchmark::State& state) {
  RunOnBitmap(state, 0, pxTempFile, [](TImageProc& proc) { proc.Encrypt("Veilpix"); });
}

void WriteHiddenText24(benchmark::State& state) {
  RunOnBitmap(state, kInMemory, pxMemory, [](TImageProc& proc) {
    benchmark::DoNotOptimize(proc.WriteHiddenText(HiddenText()));
  }, kHiddenTextCarrierBytes);
}

void ReadHiddenText24(benchmark::State& state) {
  RunOnBitmap(state, kInMemory, pxMemory, [first = true](TImageProc& proc) mutable {
    if (first) proc.WriteHiddenText(HiddenText());
    first = false;
    benchmark::DoNotOptimize(proc.ReadHiddenText());
  }, kHiddenTextCarrierBytes);
}

// The argument is the number of threads.
void RemoveHiddenText24(benchmark::State& state) {
  const auto threads = static_cast<int>(state.range(0));
  RunOnBitmap(state, kInMemory, pxMemory, [threads](TImageProc& proc) {
    proc.Threads = threads;
    proc.RemoveHiddenText();
  });
}

// An application-like snapshot before an encryption: AutoUndo with the
// default temporary-file snapshot storage.
void Encrypt24WithUndo(benchmark::State& state) {
  RunOnBitmap(state, kInMemory, pxMemory, [](TImageProc& proc) {
    proc.AutoUndo = true;
    proc.Encrypt("Veilpix");
  });
}

}  // namespace

BENCHMARK(Memcpy24)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Encrypt24)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(Encrypt24WithUndo)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Decrypt24)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Encrypt24TempFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(WriteHiddenText24)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReadHiddenText24)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RemoveHiddenText24)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(1)->Arg(2)->UseRealTime();
