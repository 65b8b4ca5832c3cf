// Input: a PCX file, read as a whole and with its header only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/pcx/Pcx.h"

namespace {

void Read(const std::uint8_t* data, std::size_t size, bool headerOnly) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ReadPcxStream(stream, bitmap, params, headerOnly, progress, stream.Size());
  TouchEveryRow(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(data, size, false);
  Read(data, size, true);
  return 0;
}
