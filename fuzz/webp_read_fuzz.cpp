// Input: a WebP file, read into 24-bit and into native pixel formats.
#include <cstddef>
#include <cstdint>

#include "ReadBothWays.h"
#include "codecs/webp/Webp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadBothWays(
      data, size,
      [](TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress) {
        ReadWebpStream(stream, bitmap, params, 0, progress);
      });
  return 0;
}
