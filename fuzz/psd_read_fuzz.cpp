// Input: a Photoshop file, read into 24-bit and into native pixel formats.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ReadBothWays.h"
#include "codecs/psd/Psd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadBothWays(
      data, size,
      [](TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress) {
        std::unique_ptr<TPxMask> mask;
        ReadPsdStream(stream, bitmap, params, progress, mask);
        if (mask) TouchEveryRow(*mask);
      });
  return 0;
}
