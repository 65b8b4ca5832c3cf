// Input: flags (bit 0: fill order 2), row length - 1 as 16-bit little-endian
// (mod 4096), then an LZW strip. The strip is decoded row by row; the rows
// decoded are then encoded and must decode back to themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "codecs/tiff/TiffLzw.h"
#include "io/Stream.h"

namespace {

constexpr std::size_t kHeaderBytes = 3;
constexpr std::size_t kMaxRowBytes = 4096;
constexpr std::size_t kMaxRows = 64;

std::vector<std::uint8_t> DecodeRows(std::span<const std::uint8_t> strip, std::size_t rowBytes,
                                     int fillOrder, std::size_t rows) {
  std::vector<std::uint8_t> pixels;
  TPxLzwState state;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint8_t* row = TiffLzwDecode(strip, rowBytes, state, fillOrder);
    if (row == nullptr) break;
    pixels.insert(pixels.end(), row, row + rowBytes);
  }
  TiffLzwDecode({}, rowBytes, state, fillOrder);
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  const int fillOrder = (data[0] & 1) != 0 ? 2 : 1;
  const std::size_t rowBytes = 1 + (data[1] | data[2] << 8) % kMaxRowBytes;
  const std::span<const std::uint8_t> strip(data + kHeaderBytes, size - kHeaderBytes);

  const std::vector<std::uint8_t> pixels = DecodeRows(strip, rowBytes, fillOrder, kMaxRows);
  if (pixels.empty()) return 0;
  TPxMemoryStream stream;
  TPxLzwState state;
  for (std::size_t at = 0; at < pixels.size(); at += rowBytes) {
    TiffLzwEncode(std::span(pixels).subspan(at, rowBytes), stream, state);
  }
  TiffLzwEncode({}, stream, state);
  if (DecodeRows(stream.Data(), rowBytes, 1, pixels.size() / rowBytes) != pixels) std::abort();
  return 0;
}
