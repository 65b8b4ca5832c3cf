/*
 * Reads a compressed image into memory and bounds what its decoder may allocate.
 * ReadCompressedImage turns out-of-memory and short reads into failures on the progress object.
 * PlausibleDecodedSize allows width × height × bytesPerPixel up to the larger of 64 MiB and 4096
 * times the data size, and CheckDecodedSize adds the failure message on top.
 */
#include "codecs/common/CompressedInput.h"

#include <algorithm>
#include <string>

namespace {

// Far beyond the compression of real pictures; a flat picture of up to
// 64 MiB decodes from any file.
constexpr std::uint64_t kMaxExpansion = 4096;
constexpr std::uint64_t kAlwaysAllowedBytes = std::uint64_t{64} << 20;

}  // namespace

bool ReadCompressedImage(TPxStream& stream, std::int64_t sizeLimit, TPxStreamBlock& data,
                         TPxIOProgress& progress, std::string_view format) {
  data = ReadRest(stream, sizeLimit);
  if (data.failure == TPxStreamBlock::Failure::OutOfMemory)
    progress.Fail(std::string(format) + ": not enough memory for the file's " +
                  std::to_string(data.length) + " bytes");
  else if (data.failure == TPxStreamBlock::Failure::ShortRead)
    progress.Fail(std::string(format) + ": the file cannot be read to its end");
  // Only a read with no failure of any kind counts as success.
  return data.failure == TPxStreamBlock::Failure::None;
}

bool PlausibleDecodedSize(std::uint64_t width, std::uint64_t height, unsigned bytesPerPixel,
                          std::uint64_t dataBytes) {
  // 1 KiB of data still allows 64 MiB, while 1 MiB of data allows 4 GiB.
  const std::uint64_t limit = std::max(kAlwaysAllowedBytes, dataBytes * kMaxExpansion);
  // Each factor below 2^32 keeps the products in range.
  if (width >= (std::uint64_t{1} << 32) || height >= (std::uint64_t{1} << 32)) return false;
  const std::uint64_t pixels = width * height;
  // Dividing the limit keeps the comparison free of overflow, and a bytesPerPixel of 0 counts as
  // 1. With 4 bytes per pixel and a 64 MiB limit, at most 16 Mi pixels pass.
  return pixels <= limit / std::max(bytesPerPixel, 1u);
}

bool CheckDecodedSize(std::uint64_t width, std::uint64_t height, unsigned bytesPerPixel,
                      std::uint64_t dataBytes, TPxIOProgress& progress, std::string_view format) {
  if (PlausibleDecodedSize(width, height, bytesPerPixel, dataBytes)) return true;
  progress.Fail(std::string(format) + ": a " + std::to_string(width) + " x " +
                std::to_string(height) + " image needs more data than the file holds");
  return false;
}
