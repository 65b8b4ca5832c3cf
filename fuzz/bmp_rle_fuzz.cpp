// Input: width - 1 and height - 1 (each mod 64), flags (bit 0 RLE4, bit 1
// top-down, bit 2 colour output), then run-length data. The data is decoded;
// then its bytes, taken as one row of indices, must survive encoding and
// decoding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "codecs/bmp/BmpRle.h"

namespace {

// Widths and heights fall in 1 to 64.
constexpr int kMaxSide = 64;
constexpr std::size_t kHeaderBytes = 3;
// Caps how many data bytes the round trip takes as one row.
constexpr int kMaxRow = 4096;

void Decode(bool fourBit, std::span<const std::uint8_t> data, TPxBitmap& bitmap, bool topDown,
            std::span<const TPxRGB> colours) {
  if (fourBit) {
    DecodeRle4(data, bitmap, topDown, nullptr, colours);
  } else {
    DecodeRle8(data, bitmap, topDown, nullptr, colours);
  }
}

void CheckRoundTrip(bool fourBit, std::span<const std::uint8_t> data) {
  // Empty run-length data leaves nothing to check.
  const int count = static_cast<int>(std::min<std::size_t>(data.size(), kMaxRow));
  if (count == 0) return;
  std::vector<std::uint8_t> row(data.begin(), data.begin() + count);
  if (fourBit) {
    // RLE4 stores only 4-bit indices, so 0xAB becomes 0x0B before encoding, otherwise the round
    // trip could not match.
    for (std::uint8_t& index : row) index &= 0x0F;
  }
  // Sized by RleRowBound for count indices, so an encoder that reports more bytes than that
  // aborts.
  std::vector<std::uint8_t> encoded(RleRowBound(count));
  const std::size_t n = fourBit ? EncodeRle4Row(row.data(), count, encoded.data())
                                : EncodeRle8Row(row.data(), count, encoded.data());
  if (n > encoded.size()) std::abort();
  // A single px8p row, zero-filled and decoded bottom-up without colours, receives the raw indices
  // for the comparison.
  TPxBitmap decoded(count, 1, px8p);
  decoded.Fill(0);
  Decode(fourBit, std::span(encoded.data(), n), decoded, false, {});
  if (std::memcmp(decoded.Scanline(0), row.data(), row.size()) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  // For example, a byte of 200 gives 200 % 64 = 8, so the width is 9.
  const int width = 1 + data[0] % kMaxSide;
  const int height = 1 + data[1] % kMaxSide;
  const bool fourBit = (data[2] & 1) != 0;
  const bool topDown = (data[2] & 2) != 0;
  const bool colour = (data[2] & 4) != 0;
  const std::span<const std::uint8_t> rle(data + kHeaderBytes, size - kHeaderBytes);

  const std::vector<TPxRGB> colours(7, TPxRGB{1, 2, 3});  // shorter than the indices
  TPxBitmap bitmap(width, height, colour ? px24RGB : px8p);
  // Zero-filled so that pixels the data never reaches are defined.
  bitmap.Fill(0);
  Decode(fourBit, rle, bitmap, topDown, colours);
  // Reuses the run-length bytes as raw indices, whatever the header chose.
  CheckRoundTrip(fourBit, rle);
  return 0;
}
