// Input: flags (bits 0-1: compression 2, 3, 4; bit 2: T4Options 2-D;
// bit 3: fill order 2), width - 1 as 16-bit little-endian (mod 4096), the
// number of rows - 1 (mod 64), then a CCITT strip. The strip is decoded; the
// rows decoded are then encoded in the same scheme and must decode back to
// themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "codecs/tiff/Ccitt.h"
#include "io/Stream.h"

namespace {

constexpr std::size_t kHeaderBytes = 4;
constexpr int kMaxWidth = 4096;
constexpr int kMaxRows = 64;

using EncodeRowFunction = bool (*)(std::span<const std::uint8_t>, int, TPxStream&, int,
                                   TPxCcittEncodeState&);

EncodeRowFunction EncoderOf(int compression, std::uint32_t t4Options) {
  if (compression == kCcittModifiedHuffman) return ModifiedHuffmanEncodeRow;
  if (compression == kCcittGroup4) return Group4EncodeRow;
  return (t4Options & kT4TwoDimensional) != 0 ? Group3TwoDEncodeRow : Group3OneDEncodeRow;
}

std::vector<std::uint8_t> DecodeRows(std::span<const std::uint8_t> strip, int width, int rows,
                                     int compression, std::uint32_t t4Options, int fillOrder) {
  const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
  std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(rows));
  TPxCcittDecoder decoder(strip, width, compression, t4Options, fillOrder);
  for (int r = 0; r < rows; ++r) {
    decoder.DecodeRow(std::span(pixels).subspan(static_cast<std::size_t>(r) * rowBytes, rowBytes));
  }
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  const int compression = kCcittModifiedHuffman + (data[0] & 3) % 3;
  const std::uint32_t t4Options = (data[0] >> 2) & kT4TwoDimensional;
  const int fillOrder = (data[0] & 8) != 0 ? 2 : 1;
  const int width = 1 + (data[1] | data[2] << 8) % kMaxWidth;
  const int rows = 1 + data[3] % kMaxRows;
  const std::span<const std::uint8_t> strip(data + kHeaderBytes, size - kHeaderBytes);
  std::vector<std::uint8_t> pixels =
      DecodeRows(strip, width, rows, compression, t4Options, fillOrder);

  // Decoded rows have 1 for white; the encoders take 0 for white.
  for (auto& b : pixels) b = static_cast<std::uint8_t>(~b);
  const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
  const EncodeRowFunction encode = EncoderOf(compression, t4Options);
  TPxMemoryStream stream;
  TPxCcittEncodeState state;
  for (int r = 0; r < rows; ++r) {
    encode(std::span(pixels).subspan(static_cast<std::size_t>(r) * rowBytes, rowBytes), width,
           stream, fillOrder, state);
  }
  encode({}, width, stream, fillOrder, state);
  std::vector<std::uint8_t> again =
      DecodeRows(stream.Data(), width, rows, compression, t4Options, fillOrder);
  for (auto& b : again) b = static_cast<std::uint8_t>(~b);
  if (again != pixels) std::abort();
  return 0;
}
