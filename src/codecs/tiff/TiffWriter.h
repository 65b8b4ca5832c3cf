#pragma once

#include <cstdint>
#include <vector>

class TPxStream;
class TPxBitmap;
class TPxIOParams;
struct TPxIOProgress;

// Writes the bitmap as one page of a little-endian TIFF file: a new file at
// the stream's position, or (append) one more page linked into the file the
// stream holds, as page TiffImageIndex. A null bitmap writes only the
// description tags (or the EXIF block) and the IFD. Adjusts the record's
// depth, photometric and compression settings to what was written. Returns
// the number of pages the file has afterwards, 0 when an append found no
// little-endian TIFF; failure sets progress.Aborting.
int WriteTiffStream(TPxStream& stream, bool append, TPxBitmap* bitmap, TPxIOProgress& progress,
                    TPxIOParams& params);

// The record's EXIF data as a TIFF file (with the EXIF thumbnail as page
// 1), preceded by "Exif" and two zero bytes when `withHeader`.
std::vector<std::uint8_t> BuildExifBlock(TPxIOParams& params, bool withHeader);

// A TIFF rational; a negative value keeps its sign in the numerator, stored
// as a two's complement 32-bit value.
struct TPxRational {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
  friend bool operator==(const TPxRational&, const TPxRational&) = default;
};

// The continued-fraction approximation of x (within 5e-9).
TPxRational DoubleToRational(double x);
