// Input: the payload of an APP1 segment after "Exif" and two zero bytes.
// The EXIF block is read, and built again from the record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/tiff/TiffReader.h"
#include "codecs/tiff/TiffWriter.h"
#include "io/IOParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
  block.insert(block.end(), data, data + size);
  TPxIOParams params;
  if (ReadExifBlock(block.data(), block.size(), params)) BuildExifBlock(params, true);
  return 0;
}
