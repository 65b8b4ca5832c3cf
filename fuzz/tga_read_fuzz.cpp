// Input: a Targa file, read into 24-bit and into native pixel formats.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/tga/Tga.h"

namespace {

// Reads the input once from a new stream built from its bytes, passes every colour row to
// TouchEveryRow, and does the same for the alpha rows only when the reader left an alpha channel.
void Read(const std::uint8_t* data, std::size_t size, bool native) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  params.NativePixelFormat = native;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ReadTgaStream(stream, bitmap, params, progress, stream.Size());
  TouchEveryRow(bitmap);
  if (bitmap.HasAlphaChannel()) TouchEveryRow(*bitmap.AlphaChannel());
}

}  // namespace

// Each call copies the same bytes into its own stream, so the second read starts from offset zero.
// The first read keeps the reader's default conversion; the second asks for native pixel formats.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(data, size, false);
  Read(data, size, true);
  return 0;
}
