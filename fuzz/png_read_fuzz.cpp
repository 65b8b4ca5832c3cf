// Input: a PNG file. Each input is read as it is and with native pixel
// formats kept.
#include <cstddef>
#include <cstdint>

#include "ReadBothWays.h"
#include "codecs/png/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadBothWays(
      data, size,
      [](TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress) {
        ReadPngStream(stream, bitmap, params, false, progress);
      });
  return 0;
}
