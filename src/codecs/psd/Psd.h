#pragma once

#include <memory>

#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Reads the merged image of the Photoshop file at the stream's position
// (bitmap, gray, duotone, indexed, RGB or CMYK; 1, 8 or 16 bits; raw or
// PackBits). The first channel past the colour channels comes back as
// `alphaMask`. Failure sets Aborting.
void ReadPsdStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                   TPxIOProgress& progress, std::unique_ptr<TPxMask>& alphaMask);

// Writes `bitmap` as a flattened Photoshop file: gray for gray bitmaps, RGB
// otherwise, with the alpha channel as a fourth (second) channel; the
// record's PsdCompression chooses raw (0) or PackBits (1) data. Failure
// sets Aborting.
void WritePsdStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress);
