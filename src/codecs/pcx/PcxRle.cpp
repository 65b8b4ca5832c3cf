/*
 * Run-length codes PCX plane lines. A byte with both top bits set is a flag: its low six bits
 * count repeats of the byte that follows it, and any other byte stands for itself. The decoder
 * keeps its read position and any unfinished run in the state it is given, so a run can carry over
 * into the next call. The encoder packs one strided line per call.
 */
#include "codecs/pcx/PcxRle.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kRunFlag = 0xC0;
constexpr std::uint8_t kCountMask = 0x3F;
// This is the longest run one flag can hold: 63 repeats, which gives the flag byte 0xFF.
constexpr std::size_t kMaxRun = kCountMask;

}  // namespace

bool DecodePcxLine(TPxPcxRunState& state, std::span<std::uint8_t> line, bool runLength) {
  const std::span<const std::uint8_t> data = state.data;
  std::size_t x = 0;
  if (!runLength) {
    x = std::min(line.size(), data.size() - state.position);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(state.position), x, line.begin());
    state.position += x;
  }
  while (runLength && x < line.size()) {
    // A run left over from the previous line is spent first. For example, flag 0xC5 with 3 bytes
    // left in the line writes 3 bytes and carries 2 into the next call.
    if (state.carriedCount > 0) {
      const std::size_t n = std::min<std::size_t>(state.carriedCount, line.size() - x);
      std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x), n, state.carriedByte);
      x += n;
      state.carriedCount -= static_cast<int>(n);
      continue;
    }
    if (state.position >= data.size()) break;
    const std::uint8_t byte = data[state.position++];
    if (byte < kRunFlag) {
      line[x++] = byte;
      continue;
    }
    // A flag that is the last byte of the data has no value byte after it, so the loop stops and
    // the rest of the line is filled with zeros.
    if (state.position >= data.size()) break;
    state.carriedCount = byte & kCountMask;
    state.carriedByte = data[state.position++];
  }
  std::fill(line.begin() + static_cast<std::ptrdiff_t>(x), line.end(), 0);
  return x == line.size();
}

std::size_t EncodePcxLine(std::uint8_t* output, const std::uint8_t* source, std::size_t count,
                          std::size_t stride, std::size_t offset) {
  std::size_t out = 0;
  for (std::size_t k = 0; k < count;) {
    const std::uint8_t byte = source[offset + stride * k];
    std::size_t run = 1;
    while (k + run < count && run < kMaxRun && source[offset + stride * (k + run)] == byte) ++run;
    // Runs get a count byte, and so do single bytes that would read as flags. For example, a lone
    // 0xD0 becomes 0xC1 0xD0.
    if (run > 1 || byte >= kRunFlag) output[out++] = static_cast<std::uint8_t>(kRunFlag + run);
    output[out++] = byte;
    k += run;
  }
  // An odd count gets one more byte so that the encoded line matches an even bytesPerLine.
  if (count % 2 != 0) output[out++] = 0;
  return out;
}
