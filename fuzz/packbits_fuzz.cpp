// Input: flags (bit 0: fill order 2), row length - 1 (one byte), then a
// PackBits strip. The strip is decoded row by row until its bytes are used
// up; the rows are then encoded and must decode back to themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "base/ByteCursor.h"
#include "codecs/tiff/PackBits.h"
#include "io/Stream.h"

namespace {

constexpr std::size_t kHeaderBytes = 2;

std::vector<std::uint8_t> DecodeRows(std::span<const std::uint8_t> strip, std::size_t rowBytes,
                                     int fillOrder) {
  TPxByteCursor cursor(strip);
  std::vector<std::uint8_t> pixels;
  while (cursor.Remaining() > 0) {
    pixels.resize(pixels.size() + rowBytes);
    PackBitsDecodeRow(cursor, std::span(pixels).last(rowBytes), fillOrder);
  }
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  const int fillOrder = (data[0] & 1) != 0 ? 2 : 1;
  const std::size_t rowBytes = 1 + std::size_t{data[1]};
  const std::vector<std::uint8_t> pixels =
      DecodeRows({data + kHeaderBytes, size - kHeaderBytes}, rowBytes, fillOrder);

  TPxMemoryStream stream;
  bool aborting = false;
  for (std::size_t at = 0; at < pixels.size(); at += rowBytes) {
    PackBitsEncodeRow(std::span(pixels).subspan(at, rowBytes), stream, aborting);
  }
  if (aborting || DecodeRows(stream.Data(), rowBytes, 1) != pixels) std::abort();
  return 0;
}
