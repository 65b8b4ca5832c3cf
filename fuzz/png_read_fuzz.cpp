// Input: a PNG file. Each input is read as it is and with native pixel
// formats kept.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/Png.h"

namespace {

void Read(const std::uint8_t* data, std::size_t size, bool native) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.NativePixelFormat = native;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ReadPngStream(stream, bitmap, params, false, progress);
  // Touch every row, so that a short allocation shows up.
  for (int y = 0; y < bitmap.Height(); ++y) {
    volatile std::uint8_t last = bitmap.Scanline(y)[bitmap.PixelBytesPerRow() - 1];
    (void)last;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(data, size, false);
  Read(data, size, true);
  return 0;
}
