#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmap/Bitmap.h"
#include "bitmap/Color.h"
#include "io/IOProgress.h"

// Run-length coded BMP pixel data. The decoders fill an allocated bitmap
// from its first file row (the bottom row, or the top row when `topDown`):
// a px8p bitmap receives the indices, a px24RGB bitmap their colours in
// `colours` (black beyond the table); other bitmaps are left alone. Pixels
// beyond a row's width are dropped; pixels the data does not reach are left
// as they are. `progress` may be null.
void DecodeRle8(std::span<const std::uint8_t> data, TPxBitmap& bitmap, bool topDown,
                TPxIOProgress* progress, std::span<const TPxRGB> colours);
void DecodeRle4(std::span<const std::uint8_t> data, TPxBitmap& bitmap, bool topDown,
                TPxIOProgress* progress, std::span<const TPxRGB> colours);

// Encode one row of palette indices (one per byte) with its end-of-line
// code into `out`, which must hold RleRowBound(count) bytes; return the
// bytes produced.
std::size_t EncodeRle8Row(const std::uint8_t* indices, int count, std::uint8_t* out);
std::size_t EncodeRle4Row(const std::uint8_t* indices, int count, std::uint8_t* out);
std::size_t RleRowBound(int count);
