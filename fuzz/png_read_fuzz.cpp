// Input: a PNG file. Each input is read as it is and with native pixel
// formats kept.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/png/Png.h"

namespace {

void Read(const std::uint8_t* data, std::size_t size, bool native) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.NativePixelFormat = native;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ReadPngStream(stream, bitmap, params, false, progress);
  TouchEveryRow(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(data, size, false);
  Read(data, size, true);
  return 0;
}
