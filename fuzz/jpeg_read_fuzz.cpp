// Input: a JPEG file. Each input is read as it is, in native formats with
// the thumbnail and auto-rotation asked for, and scaled to a wanted size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/jpeg/Jpeg.h"

namespace {

void Read(const std::uint8_t* data, std::size_t size, bool native, std::uint8_t scale) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.NativePixelFormat = native;
  params.JpegLoadThumbnail = native;
  params.JpegAutoRotate = native;
  params.JpegScale = scale;
  params.Width = params.Height = 16;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ReadJpegStream(stream, nullptr, bitmap, {.nativeFormat = native, .invertCmyk = native}, progress,
                 params);
  TouchEveryRow(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(data, size, false, 1);
  Read(data, size, true, 0);
  return 0;
}
