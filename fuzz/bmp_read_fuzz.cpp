// Input: a BMP file. Each input is read three ways: as it is, with palette
// output and alpha ignored, and from its info header on without file header.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "TouchRows.h"
#include "codecs/bmp/Bmp.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 14;

void Read(const std::uint8_t* data, std::size_t size, bool native,
          const TPxBmpReadOptions& options) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.NativePixelFormat = native;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  std::unique_ptr<TPxMask> alpha;
  ReadBmpStream(stream, bitmap, 0, params, progress, alpha, options);
  TouchEveryRow(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(data, size, false, {.ignoreAlpha = false});
  Read(data, size, true, {});
  if (size > kFileHeaderBytes)
    Read(data + kFileHeaderBytes, size - kFileHeaderBytes, false,
         {.noFileHeader = true, .ignoreAlpha = false});
  return 0;
}
