#pragma once

#include "bitmap/Bitmap.h"
#include "io/FileTypes.h"
#include "io/FormatProbe.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Identifiers of the HEIF (HEVC pictures) and AVIF (AV1 pictures) records,
// appended after the registry's.
enum : TPxFileType { ftHEIF = 31, ftAVIF = 32 };

// Which of the two a stream holds, by the brands of its file-type box;
// ftUnknown for neither.
TPxFileType HeifFamilyOf(const TPxProbeInput& in);

// Reads the primary image of the HEIF or AVIF file at the stream's position
// (at most `sizeLimit` bytes when > 0), turned and mirrored as the file
// says, with its alpha. Samples deeper than 8 bits become 16-bit words with
// NativePixelFormat, else bytes. Failure sets Aborting with the reason.
void ReadHeifStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                    std::int64_t sizeLimit, TPxIOProgress& progress);
