// Input: a TIFF file. The first pages are read as colour and in their
// native formats, one as a single tile, and the pages are counted.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "TouchRows.h"
#include "bitmap/Bitmap.h"
#include "codecs/tiff/TiffReader.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

constexpr int kPagesRead = 3;

void Read(const std::vector<std::uint8_t>& file, int page, bool native, int tile) {
  TPxMemoryStream stream(file);
  TPxBitmap bitmap;
  TPxIOParams params;
  params.SetImageIndex(page);
  params.NativePixelFormat = native;
  params.TiffTileIndex = tile;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  std::unique_ptr<TPxMask> alpha;
  int pages = 0;
  ReadTiffStream(&bitmap, stream, pages, {}, &alpha, progress, &params);
  TouchEveryRow(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  for (int page = 0; page < kPagesRead; ++page) Read(file, page, page % 2 == 1, -1);
  Read(file, 0, true, 0);
  TPxMemoryStream stream(file);
  CountTiffPages(stream);
  std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0};
  std::vector<std::uint8_t> block(exif, exif + sizeof exif);
  block.insert(block.end(), file.begin(), file.end());
  TPxIOParams params;
  ReadExifBlock(block.data(), block.size(), params);
  return 0;
}
