// Input: width - 1 (mod 48), height - 1 (mod 48), pixel format (mod 11),
// flags (bit 0 alpha channel, bit 1 seal the image first, bits 2-3
// storage), a 16-bit little-endian byte index and a bit to flip after
// sealing, then pixel bytes row by row, then alpha bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzBitmap.h"
#include "TouchRows.h"
#include "bitmap/Bitmap.h"
#include "proc/ImageSeal.h"

namespace {

constexpr int kMaxSide = 48;
constexpr std::size_t kHeaderBytes = 7;
const TPxSealKey& FixedKey() {
  static const TPxSealKey key = TPxSealKey::FromBytes({42}, {7}, DefaultSealLimits());
  return key;
}

// Flips one bit of the covered bytes, colour rows then alpha rows.
void FlipBit(TPxBitmap& bitmap, std::size_t index, int bit) {
  const auto perRow = static_cast<std::size_t>(bitmap.PixelBytesPerRow());
  const std::size_t colour = perRow * static_cast<std::size_t>(bitmap.Height());
  if (index < colour) {
    bitmap.Scanline(static_cast<int>(index / perRow))[index % perRow] ^= static_cast<std::uint8_t>(1u << bit);
    return;
  }
  if (!bitmap.HasAlphaChannel()) return;
  const auto width = static_cast<std::size_t>(bitmap.Width());
  index = (index - colour) % (width * static_cast<std::size_t>(bitmap.Height()));
  bitmap.AlphaChannel()->Scanline(static_cast<int>(index / width))[index % width] ^= static_cast<std::uint8_t>(1u << bit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  const int width = 1 + data[0] % kMaxSide;
  const int height = 1 + data[1] % kMaxSide;
  const auto format = static_cast<TPxPixelFormat>(data[2] % kPixelFormatCount);
  const std::uint8_t flags = data[3];
  const std::size_t flipAt = static_cast<std::size_t>(data[4] | data[5] << 8);
  const int flipBit = data[6] % 9;  // 8: no flip
  data += kHeaderBytes;
  size -= kHeaderBytes;

  TPxBitmap bitmap;
  bitmap.SetLocation(LocationFromBits(flags >> 2));
  if (!bitmap.Allocate(width, height, format)) return 0;
  size = FillRows(bitmap, data, size);
  if ((flags & 1) != 0 && bitmap.AlphaChannel() != nullptr) FillRows(*bitmap.AlphaChannel(), data, size);

  if ((flags & 2) != 0 && SealBitmapWithNonce(bitmap, FixedKey(), {}) && flipBit < 8) {
    FlipBit(bitmap, flipAt, flipBit);
  }
  TPxSealHeader header;
  if (ReadSealState(bitmap, &header) == TPxSealState::Intact) {
    // A wrong key must leave the bitmap as it is; the right one opens it.
    UnsealBitmap(bitmap, header, FixedKey());
  }
  TouchEveryRow(bitmap);
  return 0;
}
