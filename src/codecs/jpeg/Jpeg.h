#pragma once

#include <stdexcept>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// A fatal JPEG library error while writing, with the library's message.
class EJpegError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads one JPEG image from the stream's position into `bitmap` and the
// record; returns the rows decoded. `tablesStream` (may be null) is read
// first for table-only data. `lineLimit` < 0 reads every row. Failure sets
// Aborting; the bitmap keeps the rows decoded so far.
int ReadJpegStream(TPxStream& stream, TPxStream* tablesStream, TPxBitmap& bitmap, bool nativeFormat,
                   int lineLimit, bool readIccProfile, bool applyIcc, bool invertCmyk,
                   bool readMetadata, bool rawYCbCr, bool headerOnly, TPxIOProgress& progress,
                   TPxIOParams& parameters);

// Writes `bitmap` as one JPEG image with the record's settings and markers.
// A short write sets Aborting; a library failure sets Aborting and throws
// EJpegError. `invertCmyk` stores CMYK samples as ink amounts (255 - value),
// as TIFF pages hold them.
void WriteJpegStream(TPxStream& stream, const TPxBitmap& bitmap, TPxIOParams& parameters,
                     TPxIOProgress& progress, bool invertCmyk = false);

// What the save entries do before WriteJpegStream: the bitmap becomes
// 24-bit unless it is 24-bit or 1-bit, and the record's resolution, IPTC,
// EXIF and XMP go into JpegMarkers.
void PrepareJpegSave(TPxBitmap& bitmap, TPxIOParams& parameters);
