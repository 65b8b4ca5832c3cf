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

// How ReadJpegStream reads; the defaults are the load frame's.
struct TPxJpegReadOptions {
  bool nativeFormat = false;   // gray and CMYK images keep their pixel format
  int lineLimit = -1;          // rows to decode; < 0 every row
  bool readIccProfile = true;  // the APP2 profile into the record
  bool applyIcc = true;        // colour management may apply the record's profile
  bool invertCmyk = false;     // CMYK samples are stored inverted (TIFF pages)
  bool readMetadata = true;    // IPTC, EXIF and XMP into the record
  bool rawYCbCr = false;       // three components decoded as stored, unconverted
  bool headerOnly = false;     // fill the record only
};

// Reads one JPEG image from the stream's position into `bitmap` and the
// record; returns the rows decoded. `tablesStream` (may be null) is read
// first for table-only data. Failure sets Aborting; the bitmap keeps the
// rows decoded so far.
int ReadJpegStream(TPxStream& stream, TPxStream* tablesStream, TPxBitmap& bitmap,
                   const TPxJpegReadOptions& options, TPxIOProgress& progress,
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
