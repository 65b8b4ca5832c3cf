/*
 * Reads a type 0 wireless bitmap: a multi-byte type, a fixed header byte, multi-byte width and
 * height, then the pixel rows. Each row holds packed 1-bit pixels in (width + 7) / 8 bytes and is
 * copied unchanged into a px1g scanline. The header is checked against the bytes left before
 * anything is allocated, and the parameters are filled before the bitmap is.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "codecs/wbmp/Wbmp.h"

namespace {

constexpr std::uint8_t kMoreBytes = 0x80;
constexpr std::uint8_t kValueBits = 0x7F;
// Sides beyond this are refused before any arithmetic on them.
constexpr std::uint32_t kMaxSide = 1u << 30;

// A multi-byte integer: 7 bits a byte, high bits first, the top bit set on
// every byte but the last. False at the end of the data or past kMaxSide.
bool ReadUintVar(TPxStream& stream, std::uint32_t& value) {
  value = 0;
  for (;;) {
    std::uint8_t byte = 0;
    // The bound is tested before the shift: a value above 2^23 is refused, so the result stays
    // within 2^30 + 127 and fits an int. For example, bytes 0x82 0x2C give 2 x 128 + 44 = 300.
    if (!stream.ReadExact(&byte, 1) || value > (kMaxSide >> 7)) return false;
    value = (value << 7) | (byte & kValueBits);
    if ((byte & kMoreBytes) == 0) return true;
  }
}

}  // namespace

void ReadWbmpStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress, std::int64_t streamSize) {
  const std::int64_t start = stream.Position();
  // A limit of zero or below means the rest of the stream, and a limit is never taken past what
  // remains.
  streamSize = streamSize > 0 ? std::min(streamSize, stream.Remaining()) : stream.Remaining();
  std::uint32_t type = 0;
  std::uint8_t fixHeader = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!ReadUintVar(stream, type) || !stream.ReadExact(&fixHeader, 1) ||
      !ReadUintVar(stream, width) || !ReadUintVar(stream, height)) {
    progress.Fail("WBMP: the header cannot be read");
    return;
  }
  if (type != 0 || fixHeader != 0) {
    progress.Fail("WBMP: only type 0 without extension headers is supported (type " +
                  std::to_string(type) + ")");
    return;
  }
  if (width == 0 || height == 0) {
    progress.Fail("WBMP: the header gives no image (" + std::to_string(width) + " x " +
                  std::to_string(height) + ")");
    return;
  }
  const std::int64_t rowBytes = (std::int64_t{width} + 7) / 8;
  // A 10 x 5 image needs 2 x 5 = 10 bytes after the header; a file shorter than that is refused
  // here, before any large allocation.
  if (rowBytes * height > streamSize - (stream.Position() - start)) {
    progress.Fail("WBMP: the file is too short for a " + std::to_string(width) + " x " +
                  std::to_string(height) + " image");
    return;
  }
  parameters.ImageCount = 1;
  parameters.SetDpiX(kDefaultDpi);
  parameters.SetDpiY(kDefaultDpi);
  parameters.Width = parameters.StoredWidth = static_cast<int>(width);
  parameters.Height = parameters.StoredHeight = static_cast<int>(height);
  parameters.BitsPerSample = 1;
  parameters.SamplesPerPixel = 1;
  parameters.ColorMap.clear();
  if (!bitmap.Allocate(static_cast<int>(width), static_cast<int>(height), px1g)) {
    progress.FailAllocation("WBMP", static_cast<int>(width), static_cast<int>(height));
    return;
  }
  if (bitmap.HasAlphaChannel()) bitmap.RemoveAlphaChannel();
  progress.StartRows(static_cast<int>(height));
  for (int y = 0; y < static_cast<int>(height); ++y) {
    progress.RowDone(y);
    if (progress.IsAborting()) return;
    if (!stream.ReadExact(bitmap.Scanline(y), static_cast<std::size_t>(rowBytes))) {
      progress.Fail("WBMP: the file ends inside the image data");
      return;
    }
  }
}
