#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Reads frame `params.ImageIndex` of the DICOM file at the stream's position
// and returns the file's frame count (0 when it cannot be read). Gray
// deeper than 8 bits goes through the file's window (else the frame's value
// range) to 8 bits; with NativePixelFormat it keeps the stored values in
// px16g instead, signed ones moved up by half their range. `sizeLimit`
// bounds the bytes of the file (0: up to the stream's end). Failure sets
// Aborting with the reason.
int ReadDicomStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                    std::int64_t sizeLimit, TPxIOProgress& progress);
