#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "io/LzwFunctions.h"

class TPxStream;

// Codes of TIFF LZW (most significant bit first).
constexpr int kLzwClearCode = 256;
constexpr int kLzwEoiCode = 257;
constexpr int kLzwFirstFreeCode = 258;
constexpr int kLzwMinCodeWidth = 9;
constexpr int kLzwMaxCodeWidth = 12;
constexpr int kLzwTableSize = 1 << kLzwMaxCodeWidth;

// Returns the next rowBytes decoded bytes of a strip, valid until the next
// call, or nullptr when the code stream is broken. The first call (empty
// state) starts on `compressed`; later calls go on with the same strip, whose
// string table persists across rows. When the codes end (EOI or no more
// data) before a row is full, the rest of the row is zero. An empty
// `compressed` frees the state.
const std::uint8_t* TiffLzwDecode(std::span<const std::uint8_t> compressed, std::size_t rowBytes,
                                  TPxLzwState& state, int fillOrder);

// Encodes one row of a strip. The first call (empty state) writes Clear;
// later rows continue the same code stream. An empty row ends the strip: the
// pending prefix and EOI are written, the last byte is padded with zero bits
// and the state is freed. Returns false when a write to the stream failed.
bool TiffLzwEncode(std::span<const std::uint8_t> row, TPxStream& stream, TPxLzwState& state);
