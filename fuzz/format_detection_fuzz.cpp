// Input: the bytes to detect. Detection must never fail, and every probe
// must leave the stream where it found it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/tiff/TiffProbe.h"
#include "formats/FormatDetection.h"
#include "io/Stream.h"

namespace {

constexpr std::int64_t kStart = 3;  // detection starts inside the stream

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(kStart, 0);
  bytes.insert(bytes.end(), data, data + size);
  TPxMemoryStream stream(std::move(bytes));
  stream.Seek(kStart);
  DetectStreamFormat(stream);
  IsTiffStream(stream);
  IsCameraRawTiff(stream);
  IsHdPhotoStream(stream);
  if (stream.Position() != kStart) std::abort();
  return 0;
}
