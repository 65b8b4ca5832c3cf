// Input: a Photoshop file, read in the default and the native pixel format.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/psd/Psd.h"

namespace {

void Read(const std::uint8_t* data, std::size_t size, bool native) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.NativePixelFormat = native;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  std::unique_ptr<TPxMask> mask;
  ReadPsdStream(stream, bitmap, params, progress, mask);
  TouchEveryRow(bitmap);
  if (mask) TouchEveryRow(*mask);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(data, size, false);
  Read(data, size, true);
  return 0;
}
