/*
 * Reads and writes TGA run-length packets: a header byte whose top bit marks a run and whose low
 * seven bits hold the pixel count minus one. A run packet is followed by one pixel, and a raw
 * packet by every one of its pixels. The decoder keeps an unfinished packet in repeat_, literal_
 * and pixel_ across calls, so a packet may span rows. The encoder ends its packets with each row.
 */
#include "codecs/tga/TgaRle.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kRunPacket = 0x80;
constexpr std::uint8_t kCountMask = 0x7F;
constexpr int kMaxPacket = 128;

bool SamePixel(const std::uint8_t* a, const std::uint8_t* b, int pixelBytes) {
  return std::memcmp(a, b, static_cast<std::size_t>(pixelBytes)) == 0;
}

}  // namespace

bool TPxTgaRunDecoder::Decode(std::uint8_t* out, int count) {
  const auto bytes = static_cast<std::size_t>(pixelBytes_);
  int done = 0;
  while (done < count) {
    if (repeat_ > 0) {
      const int n = std::min(repeat_, count - done);
      for (int k = 0; k < n; ++k) std::memcpy(out + (done + k) * bytes, pixel_, bytes);
      repeat_ -= n;
      done += n;
    } else if (literal_ > 0) {
      const int n = std::min(literal_, count - done);
      if (!stream_.ReadExact(out + done * bytes, n * bytes)) return false;
      literal_ -= n;
      done += n;
    } else {
      std::uint8_t head = 0;
      if (!stream_.ReadExact(&head, 1)) return false;
      // Counts run from 1 to 128; a header of 0x85 has the run bit set and gives a run of 6 copies
      // of the next pixel.
      const int n = (head & kCountMask) + 1;
      if ((head & kRunPacket) == 0) {
        literal_ = n;
      } else {
        if (!stream_.ReadExact(pixel_, bytes)) return false;
        repeat_ = n;
      }
    }
  }
  return true;
}

std::size_t TgaRowBound(int count, int pixelBytes) {
  const auto n = static_cast<std::size_t>(count);
  // Adds one header byte for every 128 pixels on top of every pixel stored raw; 300 three-byte
  // pixels give 900 + 3 = 903.
  return n * static_cast<std::size_t>(pixelBytes) + (n + kMaxPacket - 1) / kMaxPacket;
}

std::size_t EncodeTgaRow(const std::uint8_t* pixels, int count, int pixelBytes, std::uint8_t* out) {
  const auto bytes = static_cast<std::size_t>(pixelBytes);
  auto at = [&](int x) { return pixels + static_cast<std::size_t>(x) * bytes; };
  std::size_t n = 0;
  int x = 0;
  while (x < count) {
    int run = 1;
    while (x + run < count && run < kMaxPacket && SamePixel(at(x), at(x + run), pixelBytes)) ++run;
    if (run > 1) {
      out[n++] = static_cast<std::uint8_t>(kRunPacket | (run - 1));
      std::memcpy(out + n, at(x), bytes);
      n += bytes;
      x += run;
      continue;
    }
    // Raw pixels up to the start of the next run.
    int raw = 1;
    // The raw packet stops before a pixel that equals the one after it, so that pixel starts a
    // run; for A B C C it takes A B and leaves C C to a run packet.
    while (x + raw < count && raw < kMaxPacket &&
           (x + raw + 1 >= count || !SamePixel(at(x + raw), at(x + raw + 1), pixelBytes)))
      ++raw;
    out[n++] = static_cast<std::uint8_t>(raw - 1);
    std::memcpy(out + n, at(x), raw * bytes);
    n += raw * bytes;
    x += raw;
  }
  return n;
}
