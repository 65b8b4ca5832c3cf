#pragma once

#include "bitmap/Bitmap.h"
#include "io/FileTypes.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Identifier of the WebP record, appended after the registry's.
enum : TPxFileType { ftWEBP = 30 };

// Reads the WebP image (of an animation, its first frame) at the stream's
// position, at most `sizeLimit` bytes when that is > 0, with its alpha into
// the bitmap's alpha channel. Failure sets Aborting with the reason.
void ReadWebpStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                    std::int64_t sizeLimit, TPxIOProgress& progress);

// Writes the bitmap and its alpha channel as one WebP image: lossless
// (every byte kept) with WebpLossless, else lossy at WebpQuality.
void WriteWebpStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                     TPxIOProgress& progress);
