#pragma once

#include <cstdint>
#include <vector>

#include "codecs/tiff/TiffStripDecoder.h"

class TPxBitmap;
class TPxIOParams;
struct TPxIOProgress;

// The page's JPEG tags that its layout does not hold.
struct TPxTiffJpegTags {
  std::vector<std::uint8_t> tables;  // JPEGTables, empty when absent
  std::uint32_t interchangeLength = 0;
};

// Compression 7: every strip or tile is a JPEG stream, decoded into the
// page's 24-bit bitmap at its place.
void DecodeTiffJpegPage(const TPxTiffPageTarget& page, const TPxTiffJpegTags& tags);

// Old-style JPEG (compression 6).
void DecodeTiffOldJpegPage(const TPxTiffPageTarget& page, const TPxTiffJpegTags& tags);

// The page's pixels as one complete JPEG stream with the record's TIFF JPEG
// quality and colour space, CMYK as ink amounts; Aborting or EJpegError on
// failure.
std::vector<std::uint8_t> EncodeTiffJpeg(const TPxBitmap& bitmap, const TPxIOParams& params,
                                         std::uint8_t jpegColorSpace, TPxIOProgress& progress);

// Bytes before the first start-of-scan marker; the size when there is none.
std::size_t TiffJpegHeaderBytes(const std::vector<std::uint8_t>& stream);
