#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Color.h"
#include "bitmap/Quantizer.h"
#include "codecs/tiff/TiffTags.h"
#include "io/LzwFunctions.h"

class TPxIOParams;

// What the writer decided for one page.
struct TPxTiffPage {
  // The pixels to write: the caller's bitmap or the working copy.
  const TPxBitmap* bitmap = nullptr;
  TPxBitmap copy;
  // Palette and gray pages: the quantizer and its palette.
  std::vector<TPxRGB> palette;
  std::unique_ptr<TPxQuantizer> quantizer;

  std::uint16_t compression = 1;  // the Compression tag
  std::uint16_t photometric = 2;  // P, with CIE L*a*b* as 8
  int bitsPerSample = 8;
  int samples = 3;                          // written per pixel, alpha included
  const TPxBitmap* alphaChannel = nullptr;  // the caller's, when an alpha sample is written
  bool predictor = false;
  bool t4TwoDimensional = false;
  int fillOrder = 1;
  int zipLevel = 1;
  std::uint8_t jpegColorSpace = 0;  // JPEG pages: the colour space of their stream
  TPxTiffLzwCompress lzw = nullptr;

  bool IsCcitt() const { return IsCcittCompression(compression); }
  int Width() const { return bitmap->Width(); }
  int Height() const { return bitmap->Height(); }
  // Bytes of a row in the file.
  std::size_t RowBytes() const;
};

// Chooses the pixels, the palette and the page's settings, and normalises
// the record's settings to them. The caller's bitmap is never changed.
void PrepareTiffPage(const TPxBitmap& bitmap, TPxIOParams& params, TPxTiffPage& page);
