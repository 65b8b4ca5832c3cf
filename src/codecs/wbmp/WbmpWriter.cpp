/*
 * Writes a type 0 wireless bitmap. The image is first reduced to 1 bit by MonoSource, which may
 * fill the local scratch bitmap and palette. Then come two zero header bytes, the multi-byte width
 * and height, and each 1-bit row as it is stored.
 */
#include <vector>

#include "codecs/common/TwoColour.h"
#include "codecs/wbmp/Wbmp.h"

namespace {

constexpr std::uint8_t kMoreBytes = 0x80;
constexpr std::uint8_t kValueBits = 0x7F;

// Seven-bit groups are collected low first and written high first, with the top bit set on all but
// the last. So 300 becomes 0x82 0x2C, 0 becomes a single zero byte, and five groups cover 32 bits.
void AppendUintVar(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[5];
  int n = 0;
  do {
    bytes[n++] = static_cast<std::uint8_t>(value & kValueBits);
    value >>= 7;
  } while (value != 0);
  while (n > 0) {
    --n;
    out.push_back(static_cast<std::uint8_t>(bytes[n] | (n > 0 ? kMoreBytes : 0)));
  }
}

}  // namespace

void WriteWbmpStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                     TPxIOProgress& progress) {
  if (bitmap.IsEmpty()) {
    progress.Fail("WBMP: there is no image to write");
    return;
  }
  TPxBitmap scratch;
  TPxMonoPalette palette;
  const TPxBitmap& mono = MonoSource(bitmap, scratch, palette);
  if (mono.IsEmpty()) {
    progress.FailAllocation("WBMP", bitmap.Width(), bitmap.Height());
    return;
  }
  parameters.BitsPerSample = 1;
  parameters.SamplesPerPixel = 1;
  // Type 0, no extension headers, width, height.
  std::vector<std::uint8_t> header{0, 0};
  AppendUintVar(header, static_cast<std::uint32_t>(mono.Width()));
  AppendUintVar(header, static_cast<std::uint32_t>(mono.Height()));
  if (!stream.Write(header.data(), header.size())) {
    progress.FailWrite(stream);
    return;
  }
  const auto rowBytes = static_cast<std::size_t>(mono.PixelBytesPerRow());
  progress.StartRows(mono.Height());
  for (int y = 0; y < mono.Height(); ++y) {
    progress.RowDone(y);
    if (progress.IsAborting()) return;
    if (!stream.Write(mono.Scanline(y), rowBytes)) {
      progress.FailWrite(stream);
      return;
    }
  }
}
