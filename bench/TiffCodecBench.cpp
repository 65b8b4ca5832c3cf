// Throughput of the TIFF strip codecs: LZW and PackBits on a 6000 x 4000
// photograph-like RGB image, Group 4 on a 2480 x 3508 scanned-page-like
// bilevel image (A4 at 300 dpi), row by row in strips as the writer cuts them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "BenchImages.h"
#include "base/ByteCursor.h"
#include "codecs/tiff/Ccitt.h"
#include "codecs/tiff/PackBits.h"
#include "codecs/tiff/TiffLzw.h"
#include "io/Stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;
constexpr std::size_t kPhotoRowBytes = std::size_t{kPhotoWidth} * 3;
constexpr int kPageWidth = 2480;
constexpr int kPageHeight = 3508;
// Bilevel rows round up to whole bytes: (2480 + 7) / 8 = 310 bytes per row.
constexpr std::size_t kPageRowBytes = (kPageWidth + 7) / 8;
// The writer's strips hold about this many bytes of rows.
constexpr std::size_t kStripTarget = 524288;

// A row-major block of pixel bytes, shared by the encode and decode benchmarks of one codec.
struct Image {
  std::size_t rowBytes;
  int height;
  Bytes pixels;
  std::span<const std::uint8_t> Row(int r) const {
    return std::span(pixels).subspan(static_cast<std::size_t>(r) * rowBytes, rowBytes);
  }
  std::int64_t Size() const { return static_cast<std::int64_t>(pixels.size()); }
  // The strip count is the byte size divided by kStripTarget, at least 1, and the rows per strip
  // are the height divided by that count, truncated. For the photo, 72,000,000 / 524288 gives 137
  // strips and 4000 / 137 gives 29 rows, so the strips cut afterwards number 138, the last holding
  // 27 rows. For the page, 1,087,480 bytes give 2 and 1754 rows.
  int RowsPerStrip() const {
    const std::size_t strips = std::max<std::size_t>(pixels.size() / kStripTarget, 1);
    return static_cast<int>(static_cast<std::size_t>(height) / strips);
  }
};

// Smooth gradients with a little noise.
const Image& Photo() {
  // The static is built on the first call only, so every photo benchmark reuses the same pixels
  // and no benchmark times their generation.
  static const Image image = [] {
    Image im{kPhotoRowBytes, kPhotoHeight, Bytes(kPhotoRowBytes * kPhotoHeight)};
    std::uint32_t seed = 1;
    std::size_t i = 0;
    for (int y = 0; y < kPhotoHeight; ++y) {
      for (int x = 0; x < kPhotoWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        // The top two bits of the 32-bit LCG state, 0 to 3. The largest channel value is 249 + 3,
        // so no channel wraps past 255.
        const int noise = static_cast<int>(seed >> 30);
        im.pixels[i++] = static_cast<std::uint8_t>(x / 24 + noise);
        im.pixels[i++] = static_cast<std::uint8_t>(y / 16 + noise);
        im.pixels[i++] = static_cast<std::uint8_t>((x + y) / 40 + noise);
      }
    }
    return im;
  }();
  return image;
}

// Lines of text-like glyphs; WhiteIsZero.
const Image& Page() {
  static const Image image{kPageRowBytes, kPageHeight, PageRows(kPageWidth, kPageHeight)};
  return image;
}

// Each strip gets a fresh memory stream and keeps its own bytes, while the encoder state captured
// by the lambdas lives across strips. After its rows, endStrip runs once on that strip's stream.
template <class EncodeRow, class EndStrip>
std::vector<Bytes> EncodeStrips(const Image& image, EncodeRow encodeRow, EndStrip endStrip) {
  std::vector<Bytes> strips;
  const int rowsPerStrip = image.RowsPerStrip();
  for (int first = 0; first < image.height; first += rowsPerStrip) {
    TPxMemoryStream stream;
    // Clamps the last strip to the remaining rows.
    const int last = std::min(first + rowsPerStrip, image.height);
    for (int r = first; r < last; ++r) encodeRow(image.Row(r), stream);
    endStrip(stream);
    strips.push_back(stream.Data());
  }
  return strips;
}

std::vector<Bytes> LzwStrips(const Image& image) {
  TPxLzwState state;
  return EncodeStrips(
      image, [&](std::span<const std::uint8_t> row, TPxStream& s) { TiffLzwEncode(row, s, state); },
      [&](TPxStream& s) { TiffLzwEncode({}, s, state); });
}

std::vector<Bytes> PackBitsStrips(const Image& image) {
  // The flag stays false, so the encoder is never told to stop.
  bool aborting = false;
  return EncodeStrips(
      image,
      [&](std::span<const std::uint8_t> row, TPxStream& s) { PackBitsEncodeRow(row, s, aborting); },
      [](TPxStream&) {});
}

std::vector<Bytes> G4Strips(const Image& image) {
  TPxCcittEncodeState state;
  return EncodeStrips(
      image,
      [&](std::span<const std::uint8_t> row, TPxStream& s) {
        // 1 is the fill order, the same as the decoder is given.
        Group4EncodeRow(row, kPageWidth, s, 1, state);
      },
      [&](TPxStream& s) { Group4EncodeRow({}, kPageWidth, s, 1, state); });
}

template <class Encode>
void RunEncode(benchmark::State& state, const Image& image, Encode encode) {
  // Each iteration encodes the whole image, including the stream allocations, and throughput
  // counts the raw pixel bytes.
  for (auto _ : state) benchmark::DoNotOptimize(encode(image));
  state.SetBytesProcessed(state.iterations() * image.Size());
}

// Decodes every strip; decodeStrip(strip, rows, out) fills rows rows.
template <class DecodeStrip>
void RunDecode(benchmark::State& state, const Image& image, const std::vector<Bytes>& strips,
               DecodeStrip decodeStrip) {
  // Allocated once and overwritten on each iteration.
  Bytes out(image.pixels.size());
  for (auto _ : state) {
    int first = 0;
    for (const Bytes& strip : strips) {
      // Uses the same rows per strip as the encoder, so each strip lands on the rows it was cut
      // from, with the shorter last strip taking the remainder.
      const int rows = std::min(image.RowsPerStrip(), image.height - first);
      decodeStrip(strip, rows, out.data() + static_cast<std::size_t>(first) * image.rowBytes);
      first += rows;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Checked after timing, against the output of the last iteration only.
  if (out != image.pixels) state.SkipWithError("decoded pixels differ");
  state.SetBytesProcessed(state.iterations() * image.Size());
}

void TiffLzwEncode(benchmark::State& state) { RunEncode(state, Photo(), LzwStrips); }

void TiffLzwDecode(benchmark::State& state) {
  const Image& image = Photo();
  RunDecode(state, image, LzwStrips(image), [&](const Bytes& strip, int rows, std::uint8_t* out) {
    // A fresh state for each strip, so no strip depends on the one before.
    TPxLzwState lzw;
    for (int r = 0; r < rows; ++r, out += image.rowBytes) {
      // Qualified with :: because this benchmark function's own name hides the decoder of the same
      // name. A null row leaves that part of out unchanged.
      const std::uint8_t* row = ::TiffLzwDecode(strip, image.rowBytes, lzw, 1);
      if (row != nullptr) std::copy_n(row, image.rowBytes, out);
    }
    ::TiffLzwDecode({}, image.rowBytes, lzw, 1);
  });
}

void TiffPackBitsEncode(benchmark::State& state) { RunEncode(state, Photo(), PackBitsStrips); }

void TiffPackBitsDecode(benchmark::State& state) {
  const Image& image = Photo();
  RunDecode(state, image, PackBitsStrips(image),
            [&](const Bytes& strip, int rows, std::uint8_t* out) {
              // One cursor per strip carries the read position from row to row.
              TPxByteCursor cursor(strip);
              for (int r = 0; r < rows; ++r, out += image.rowBytes) {
                PackBitsDecodeRow(cursor, {out, image.rowBytes}, 1);
              }
            });
}

void TiffG4Encode(benchmark::State& state) { RunEncode(state, Page(), G4Strips); }

void TiffG4Decode(benchmark::State& state) {
  const Image& image = Page();
  RunDecode(state, image, G4Strips(image), [&](const Bytes& strip, int rows, std::uint8_t* out) {
    // Group 4 with options 0 and fill order 1, matching how G4Strips encoded the page.
    TPxCcittDecoder decoder(strip, kPageWidth, kCcittGroup4, 0, 1);
    for (int r = 0; r < rows; ++r, out += image.rowBytes) {
      const std::span<std::uint8_t> row(out, image.rowBytes);
      decoder.DecodeRow(row);
      // Decoded rows have 1 for white; the page is WhiteIsZero.
      for (auto& b : row) b = static_cast<std::uint8_t>(~b);
    }
  });
}

}  // namespace

BENCHMARK(TiffLzwEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(TiffLzwDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(TiffPackBitsEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(TiffPackBitsDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(TiffG4Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(TiffG4Decode)->Unit(benchmark::kMillisecond);
