// Input: strip size - 1 as 16-bit little-endian (mod 65536), then a zlib
// strip. The strip is inflated into a buffer of that size; what it produced
// is then deflated and must inflate back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "codecs/tiff/TiffDeflate.h"
#include "io/Stream.h"

namespace {

constexpr std::size_t kHeaderBytes = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  const std::size_t stripBytes = 1 + (data[0] | data[1] << 8);
  std::vector<std::uint8_t> strip(stripBytes);
  const std::size_t produced =
      TiffInflateStrip(std::span(data + kHeaderBytes, size - kHeaderBytes), strip);
  if (produced > strip.size()) std::abort();
  strip.resize(produced);
  if (strip.empty()) return 0;

  TPxMemoryStream stream;
  TPxTiffDeflateWriter writer(stream, 1);
  if (!writer.WriteRow(strip) || !writer.Finish()) std::abort();
  std::vector<std::uint8_t> again(strip.size());
  if (TiffInflateStrip(stream.Data(), again) != strip.size() || again != strip) std::abort();
  return 0;
}
