// Input: an HD Photo file; odd sizes keep the file's pixel format.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/hdphoto/HdPhoto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.NativePixelFormat = (size & 1) != 0;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ReadHdPhotoStream(stream, bitmap, params, 0, progress);
  TouchEveryRow(bitmap);
  return 0;
}
