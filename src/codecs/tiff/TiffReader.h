#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bitmap/Mask.h"

class TPxStream;
class TPxBitmap;
class TPxIOParams;
struct TPxIOProgress;

// How ReadTiffStream reads; the defaults are the load frame's.
struct TPxTiffReadOptions {
  bool preview = false;         // refuses pages over 400 pixels; the bitmap starts black
  bool ignoreAlpha = false;     // never returns an alpha mask
  bool relativeOffsets = true;  // file offsets count from the entry position, else from 0
  bool paramsOnly = false;      // fills the record, decodes no pixels
};

// Reads page `TiffImageIndex` of `params` (-1 without a record) from the
// stream's position into `bitmap` (may be null with `paramsOnly`) and fills
// the record. Returns the file's page count in `pageCount`. `alphaMask`
// (may be null) receives the page's alpha samples; a mask passed in is used
// as it is. Failures set progress.Aborting.
void ReadTiffStream(TPxBitmap* bitmap, TPxStream& stream, int& pageCount,
                    const TPxTiffReadOptions& options, std::unique_ptr<TPxMask>* alphaMask,
                    TPxIOProgress& progress, TPxIOParams* params);

// The number of pages of the TIFF file at the stream's position.
int CountTiffPages(TPxStream& stream);

// The EXIF block of a JPEG APP1 segment ("Exif", two zero bytes, a TIFF
// file) into the record's EXIF group and thumbnail. False, changing
// nothing, when the bytes do not start with "Exif".
bool ReadExifBlock(const std::uint8_t* bytes, std::size_t length, TPxIOParams& params);
