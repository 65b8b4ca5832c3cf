// Input: width - 1, height - 1 (each mod 32), pixel format (mod 11), flags
// (bit 0 AutoConvertFormat, bits 1-2 storage, bit 3 AutoUndo), the size to
// write as int32 little-endian, then pixel bytes row by row.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzBitmap.h"
#include "bitmap/Bitmap.h"
#include "proc/ImageProc.h"

namespace {

constexpr int kMaxSide = 32;
constexpr std::size_t kHeaderBytes = 8;
// The most record bytes a carrier of kMaxSide x kMaxSide pixels holds.
constexpr std::size_t kMaxRecordBytes = 3 * kMaxSide * kMaxSide / 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  const int width = 1 + data[0] % kMaxSide;
  const int height = 1 + data[1] % kMaxSide;
  const auto format = static_cast<TPxPixelFormat>(data[2] % kPixelFormatCount);
  const std::uint8_t flags = data[3];
  const auto writeSize = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(data[4]) | static_cast<std::uint32_t>(data[5]) << 8 |
      static_cast<std::uint32_t>(data[6]) << 16 | static_cast<std::uint32_t>(data[7]) << 24);
  data += kHeaderBytes;
  size -= kHeaderBytes;

  TPxBitmap bitmap;
  bitmap.SetLocation(LocationFromBits(flags >> 1));
  if (bitmap.Allocate(width, height, format)) {
    const std::uint8_t* pixels = data;
    FillRows(bitmap, pixels, size);
  }

  // The writer never reads past what the carrier can hold.
  std::vector<std::uint8_t> payload(kMaxRecordBytes, 0);
  std::copy_n(data, std::min(size, payload.size()), payload.begin());

  TImageProc proc(bitmap);
  proc.AutoConvertFormat = (flags & 1) != 0;
  proc.AutoUndo = (flags & 8) != 0;
  proc.ReadHiddenText();
  proc.HiddenDataCapacity();
  proc.WriteHiddenData(payload.data(), writeSize);
  proc.ReadHiddenText();
  proc.RemoveHiddenText();
  return 0;
}
