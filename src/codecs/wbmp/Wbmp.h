#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Reads a type 0 wireless bitmap at the stream's position into a px1g
// `bitmap` (a set bit white, as in the file). `streamSize` bounds the
// image's bytes (0: the rest of the stream). Failure sets Aborting with the
// reason.
void ReadWbmpStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress, std::int64_t streamSize);

// Writes `bitmap` as a type 0 wireless bitmap, reduced to 1 bit as the
// other 1-bit writers do.
void WriteWbmpStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                     TPxIOProgress& progress);
