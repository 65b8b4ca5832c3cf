// Input: an HD Photo file, read by the guarded path the application takes:
// the library runs in child processes, whose crashes and hangs must come
// back as failures.
#include <cstddef>
#include <cstdint>

#include "ReadBothWays.h"
#include "codecs/hdphoto/HdPhoto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadBothWays(data, size,
               [](TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                  TPxIOProgress& progress) { ReadHdPhotoStream(stream, bitmap, params, 0, progress); });
  return 0;
}
