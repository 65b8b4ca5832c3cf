#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Reads the camera raw file at the stream's position: developed with the
// camera's white balance to sRGB (8-bit, or 16-bit with NativePixelFormat),
// or its embedded preview when RawPreview asks. Make, model, exposure, ISO
// and date go into the EXIF fields. `sizeLimit` bounds the bytes of the file
// (0: up to the stream's end). Failure sets Aborting with the reason.
void ReadCameraRawStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                         std::int64_t sizeLimit, TPxIOProgress& progress);
