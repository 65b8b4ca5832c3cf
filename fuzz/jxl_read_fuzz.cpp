// Input: a JPEG XL file. Each input is read as it is and with native pixel
// formats kept.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/jxl/Jxl.h"

namespace {

void Read(const std::uint8_t* data, std::size_t size, bool native) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.NativePixelFormat = native;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ReadJxlStream(stream, bitmap, params, 0, progress);
  TouchEveryRow(bitmap);
  if (bitmap.HasAlphaChannel()) TouchEveryRow(*bitmap.AlphaChannel());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(data, size, false);
  Read(data, size, true);
  return 0;
}
