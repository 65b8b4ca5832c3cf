#pragma once

#include <cstdint>
#include <string_view>

#include "io/IOProgress.h"
#include "io/Stream.h"

// The bytes of one image for a library that decodes from memory: the rest
// of the stream from its position, or `sizeLimit` bytes of it when that is
// given (> 0). Failure sets Aborting with a reason that starts with
// `format`.
bool ReadCompressedImage(TPxStream& stream, std::int64_t sizeLimit, TPxStreamBlock& data,
                         TPxIOProgress& progress, std::string_view format);

// Whether `dataBytes` of compressed data may decode to a width × height
// image of `bytesPerPixel` bytes per pixel. Any file may ask for a
// moderate picture; beyond it, no more than a fixed expansion of its own
// size, so that a small hostile file cannot make us allocate gigabytes.
bool PlausibleDecodedSize(std::uint64_t width, std::uint64_t height, unsigned bytesPerPixel,
                          std::uint64_t dataBytes);

// Fails with "FORMAT: a W x H image needs more data than the file holds"
// and returns false when the size is not plausible.
bool CheckDecodedSize(std::uint64_t width, std::uint64_t height, unsigned bytesPerPixel,
                      std::uint64_t dataBytes, TPxIOProgress& progress, std::string_view format);
