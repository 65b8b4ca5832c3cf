#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "bitmap/Bitmap.h"
#include "io/Stream.h"

// A codec's writer of a whole image at the start of a stream, and its reader
// from the start of one.
using TSaveImage = void (*)(TPxBitmap&, TPxMemoryStream&);
using TLoadImage = void (*)(TPxMemoryStream&, TPxBitmap&);

// Both loops reuse their destination from one iteration to the next, as
// Memcpy24 does, so that the figures compare the codec's work, not first
// page faults.

inline void SaveLoop(benchmark::State& state, std::unique_ptr<TPxBitmap> bitmap,
                     TSaveImage save) {
  if (!bitmap) return state.SkipWithError("cannot allocate the image");
  TPxMemoryStream stream;
  for (auto _ : state) {
    save(*bitmap, stream);
    benchmark::DoNotOptimize(stream.Data().data());
  }
  state.SetBytesProcessed(state.iterations() * stream.Size());
}

// Loads what `save` made of `source`.
inline void LoadLoop(benchmark::State& state, std::unique_ptr<TPxBitmap> source,
                     TSaveImage save, TLoadImage load) {
  if (!source) return state.SkipWithError("cannot allocate the image");
  TPxMemoryStream stream;
  save(*source, stream);
  source.reset();
  TPxBitmap bitmap;
  for (auto _ : state) {
    load(stream, bitmap);
    benchmark::DoNotOptimize(bitmap.Scanline(0));
  }
  state.SetBytesProcessed(state.iterations() * stream.Size());
}
