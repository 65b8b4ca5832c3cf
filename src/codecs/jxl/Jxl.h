#pragma once

#include "bitmap/Bitmap.h"
#include "io/FileTypes.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Identifier of the JPEG XL record, appended after the registry's.
enum : TPxFileType { ftJXL = 33 };

// Reads the JPEG XL image (of an animation, its first frame) at the
// stream's position, at most `sizeLimit` bytes when > 0, turned as the file
// says, with its alpha. Gray and 16-bit samples stay so with
// NativePixelFormat. Failure sets Aborting with the reason.
void ReadJxlStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                   std::int64_t sizeLimit, TPxIOProgress& progress);

// Writes the bitmap and its alpha channel as a JPEG XL code stream: gray,
// 16-bit gray and 16-bit colour as they are, anything else as 8-bit colour;
// lossless with JxlLossless, else at JxlDistance.
void WriteJxlStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                    TPxIOProgress& progress);
