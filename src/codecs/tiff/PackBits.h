#pragma once

#include <cstdint>
#include <span>

class TPxByteCursor;
class TPxStream;

// Writes one row as PackBits packets (every row starts a new packet). A
// short write sets `aborting`.
void PackBitsEncodeRow(std::span<const std::uint8_t> row, TPxStream& stream, bool& aborting);

// Fills `row` from the packets at the cursor until the row is full or the
// strip's bytes are used up; bytes of a packet beyond the row are consumed
// and dropped, and a row the data does not reach ends in zeros. With fill
// order 2 every byte is bit-reversed before use. Never fails.
void PackBitsDecodeRow(TPxByteCursor& strip, std::span<std::uint8_t> row, int fillOrder);
