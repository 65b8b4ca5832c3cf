// Input: flags (bit 0: interlaced), width - 1 and height - 1 as bytes, then
// GIF LZW data (minimum code size and sub-blocks). The indices decoded are
// encoded again and must decode back to themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/gif/GifLzw.h"
#include "io/Stream.h"

namespace {

constexpr std::size_t kHeaderBytes = 3;
constexpr int kMaxBits = 8;

// False when the data was refused (the stream did not move).
bool Decode(const std::vector<std::uint8_t>& data, int width, int height, bool interlaced,
            std::vector<std::uint8_t>& pixels) {
  TPxMemoryStream stream(data);
  pixels.assign(static_cast<std::size_t>(width) * height, 0);
  DecodeGifLzw(stream, height, width, pixels.data(), interlaced);
  return stream.Position() != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes + 1) return 0;
  const bool interlaced = (data[0] & 1) != 0;
  const int width = data[1] + 1;
  const int height = data[2] + 1;
  const std::vector<std::uint8_t> lzw(data + kHeaderBytes, data + size);
  std::vector<std::uint8_t> pixels;
  if (!Decode(lzw, width, height, interlaced, pixels)) return 0;

  const int bits = std::min<int>(lzw[0], kMaxBits);
  TPxMemoryStream encoded;
  if (!EncodeGifLzw(encoded, height, width, bits, pixels.data(), interlaced)) std::abort();
  std::vector<std::uint8_t> again;
  if (!Decode(encoded.Data(), width, height, interlaced, again) || again != pixels) std::abort();
  return 0;
}
