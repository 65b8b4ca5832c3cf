#pragma once

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// PostScript and PDF writers: each image is one page whose size is the
// image's size at the record's resolution. The first page starts a file at
// the stream's position; with `append` the page is added to the file
// written there before. The record's PsCompression or PdfCompression
// chooses the image data's compression. A failure sets Aborting with the
// reason; the JPEG library's failures leave as EJpegError.

void WritePsStream(TPxStream& stream, TPxBitmap& bitmap, const TPxIOParams& params,
                   TPxIOProgress& progress, bool append);

void WritePdfStream(TPxStream& stream, TPxBitmap& bitmap, const TPxIOParams& params,
                    TPxIOProgress& progress, bool append);
