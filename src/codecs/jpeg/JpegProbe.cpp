/*
 * Finds where a JPEG's FF D8 FF start marker begins within the first bytes of the data.
 */
#include "codecs/jpeg/JpegProbe.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint8_t kJpegStart[] = {0xFF, 0xD8, 0xFF};

}  // namespace

std::optional<std::size_t> FindJpegStart(const std::uint8_t* bytes, std::size_t size) {
  // std::search needs the whole pattern inside the range, so a 152-byte window finds starts at
  // positions 0 to 149.
  const std::uint8_t* end = bytes + std::min(size, kJpegStartSearchBytes);
  const std::uint8_t* found = std::search(bytes, end, std::begin(kJpegStart), std::end(kJpegStart));
  if (found == end) return std::nullopt;
  return static_cast<std::size_t>(found - bytes);
}
