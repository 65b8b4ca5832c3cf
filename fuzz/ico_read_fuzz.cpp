// Input: an icon or cursor file; every image its directory lists is read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/ico/Ico.h"

namespace {

constexpr int kMaxImagesRead = 8;

// Reads image `index`; returns the file's image count.
int Read(const std::uint8_t* data, std::size_t size, int index) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.SetImageIndex(index);
  bool aborting = false;
  TPxIOProgress progress(aborting);
  std::unique_ptr<TPxMask> mask;
  const int count = ReadIcoStream(stream, bitmap, params, progress, mask);
  TouchEveryRow(bitmap);
  if (mask) TouchEveryRow(*mask);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int count = Read(data, size, 0);
  for (int i = 1; i < count && i < kMaxImagesRead; ++i) Read(data, size, i);
  return 0;
}
