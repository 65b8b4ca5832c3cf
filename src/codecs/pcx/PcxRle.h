#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Where the decoder stands in the image data; a run cut off at the end of a
// line carries into the next one.
struct TPxPcxRunState {
  std::span<const std::uint8_t> data;
  std::size_t position = 0;
  int carriedCount = 0;
  std::uint8_t carriedByte = 0;
};

// Fills `line` with the next plane line: copied as stored, or run-length
// decoded. Bytes past the end of the data are 0. False when the data ran out.
bool DecodePcxLine(TPxPcxRunState& state, std::span<std::uint8_t> line, bool runLength);

// Run-length encodes source[offset + stride * k] for k = 0 .. count - 1 into
// `output`, which must hold 2 * count + 1 bytes; an odd count gets a literal 0
// appended. Returns the bytes produced.
std::size_t EncodePcxLine(std::uint8_t* output, const std::uint8_t* source, std::size_t count,
                          std::size_t stride, std::size_t offset);
