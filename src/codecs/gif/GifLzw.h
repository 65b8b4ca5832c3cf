#pragma once

#include <cstdint>

#include "io/Stream.h"

// Reads the minimum code size byte and the data sub-blocks of one frame and
// fills `pixels` (width x height indices, rows top to bottom); the stream
// then ends after the block terminator. Pixels the data does not reach stay
// as they are. Broken data puts the stream back where it started.
void DecodeGifLzw(TPxStream& stream, int height, int width, std::uint8_t* pixels,
                  bool interlaced);

// Writes the minimum code size byte, the data sub-blocks and the terminator
// for width x height indices of `bits` bits each (2 .. 8; others are
// clamped). False on a short write.
bool EncodeGifLzw(TPxStream& stream, int height, int width, int bits, const std::uint8_t* pixels,
                  bool interlaced);
