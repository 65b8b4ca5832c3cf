#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Reads the HD Photo image at the stream's position into `bitmap` and the
// record. `sizeLimit` bounds the bytes of the image (0: up to the stream's
// end). Failure sets Aborting with a reason.
void ReadHdPhotoStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                       std::int64_t sizeLimit, TPxIOProgress& progress);

// Writes `bitmap` with its alpha channel, losslessly unless HdpQuantization
// is above 1. Failure sets Aborting.
void WriteHdPhotoStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                        TPxIOProgress& progress);
