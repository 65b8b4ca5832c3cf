// Input: a GIF file. Each input is read three ways: the first frame, the
// second frame as palette output, and the first frame's header only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "TouchRows.h"
#include "codecs/gif/Gif.h"

namespace {

void Read(const std::uint8_t* data, std::size_t size, int index, bool native, bool headerOnly) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.GifImageIndex = index;
  params.NativePixelFormat = native;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  std::unique_ptr<TPxMask> alpha;
  int frames = 0;
  ReadGifStream(stream, bitmap, frames, false, alpha, headerOnly, progress, params);
  TouchEveryRow(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(data, size, 0, false, false);
  Read(data, size, 1, true, false);
  Read(data, size, 0, false, true);
  return 0;
}
