#pragma once

#include <cstdint>
#include <memory>

#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// How ReadBmpStream reads; the defaults are the load frame's for a record
// without BmpAlpha.
struct TPxBmpReadOptions {
  bool noFileHeader = false;  // the stream starts at the info header
  bool headerOnly = false;    // fill the record only
  bool ignoreAlpha = true;    // no mask from the alpha of 32-bit files
};

// Reads one BMP image at the stream's position into `bitmap` and the record.
// `sizeLimit` is the number of bytes of the image (below 1: the file
// header's size). The alpha of 32-bit files comes back in `alphaMask` unless
// ignored; a mask passed in is filled instead of a new one. The record's
// DibWithoutHeader counts as `noFileHeader`. Failure sets Aborting.
void ReadBmpStream(TPxStream& stream, TPxBitmap& bitmap, std::int64_t sizeLimit,
                   TPxIOParams& parameters, TPxIOProgress& progress,
                   std::unique_ptr<TPxMask>& alphaMask, const TPxBmpReadOptions& options);

// Writes `bitmap` as one BMP image at the stream's position, steered by the
// record's BitsPerSample, SamplesPerPixel, BmpVersion, BmpCompression and
// resolution; sets the record's ColorMap to the palette written. A short
// write sets Aborting.
void WriteBmpStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters, bool writeAlpha,
                    TPxIOProgress& progress);
