// Input: a portable bitmap, graymap, pixmap or arbitrary map, read into 24-bit
// and into native pixel formats.
#include <cstddef>
#include <cstdint>

#include "ReadBothWays.h"
#include "codecs/pxm/Pxm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadBothWays(
      data, size,
      [](TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress) {
        ReadPxmStream(stream, bitmap, params, progress, stream.Size());
      });
  return 0;
}
