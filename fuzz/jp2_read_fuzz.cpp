// Input: a JPEG 2000 file or code stream, read as each kind; odd sizes
// keep the file's pixel format.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/jpeg2000/Jpeg2000.h"

namespace {

void Read(const std::uint8_t* data, std::size_t size, TPxJpeg2000Kind kind) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.NativePixelFormat = (size & 1) != 0;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ReadJpeg2000Stream(stream, bitmap, params, kind, 0, progress);
  TouchEveryRow(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(data, size, TPxJpeg2000Kind::file);
  Read(data, size, TPxJpeg2000Kind::codeStream);
  return 0;
}
