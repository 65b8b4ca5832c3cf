#pragma once

#include <stdexcept>

#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Raised by the PNG writer when the library cannot build the file.
class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads one PNG image at the stream's position into `bitmap` and the
// record; `headerOnly` fills the record only. Failure sets Aborting.
void ReadPngStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters, bool headerOnly,
                   TPxIOProgress& progress);

// Writes `bitmap` as one PNG image at the stream's position. `alphaMask` is
// null or a mask of the bitmap's size; an all-opaque mask counts as null.
// A short write sets Aborting; a library failure throws EInvalidGraphic.
void WritePngStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    const TPxMask* alphaMask, TPxIOProgress& progress);
