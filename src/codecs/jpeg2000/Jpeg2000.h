#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// A JP2 file or a bare JPEG 2000 code stream.
enum class TPxJpeg2000Kind { file, codeStream };

// Reads the image at the stream's position into `bitmap` and the record.
// `sizeLimit` bounds the bytes of the image (0: up to the stream's end).
// Failure sets Aborting with the library's reason.
void ReadJpeg2000Stream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                        TPxJpeg2000Kind kind, std::int64_t sizeLimit, TPxIOProgress& progress);

// Writes `bitmap` with its alpha channel: lossless (reversible 5/3) unless
// Jpeg2000Rate asks for a compression ratio. Failure sets Aborting.
void WriteJpeg2000Stream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                         TPxJpeg2000Kind kind, TPxIOProgress& progress);
