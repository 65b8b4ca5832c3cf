// Input: a DICOM file; its first and last frames are read, keeping the
// stored values when the size is odd.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/dicom/Dicom.h"

namespace {

int ReadFrame(const std::uint8_t* data, std::size_t size, int frame) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.NativePixelFormat = (size & 1) != 0;
  params.SetImageIndex(frame);
  bool aborting = false;
  TPxIOProgress progress(aborting);
  const int frames = ReadDicomStream(stream, bitmap, params, 0, progress);
  TouchEveryRow(bitmap);
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int frames = ReadFrame(data, size, 0);
  if (frames > 1) ReadFrame(data, size, frames - 1);
  return 0;
}
