// Input: a wireless bitmap, read with and without NativePixelFormat.
#include <cstddef>
#include <cstdint>

#include "ReadBothWays.h"
#include "codecs/wbmp/Wbmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadBothWays(
      data, size,
      [](TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress) {
        ReadWbmpStream(stream, bitmap, params, progress, stream.Size());
      });
  return 0;
}
