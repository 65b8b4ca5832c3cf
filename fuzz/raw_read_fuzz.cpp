// Input: a camera raw file, developed, or read for its preview when the
// size is odd; sizes with the second bit set ask for 16-bit half-size work.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/raw/CameraRaw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.RawPreview = (size & 1) != 0;
  params.NativePixelFormat = (size & 2) != 0;
  params.RawHalfSize = (size & 2) != 0;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ReadCameraRawStream(stream, bitmap, params, 0, progress);
  TouchEveryRow(bitmap);
  return 0;
}
