#pragma once

#include <cstdint>
#include <memory>

#include "bitmap/Color.h"
#include "bitmap/Mask.h"

class TPxStream;
class TPxBitmap;
class TPxIOParams;
struct TPxIOProgress;

// One codec call of the load and save frames.
struct TPxCodecCall {
  TPxStream& stream;
  TPxBitmap& bitmap;
  TPxIOParams& params;
  TPxIOProgress& progress;
  TColor& background;                  // the IO object's Background
  std::int64_t sizeLimit = 0;          // bytes of the image; 0 when unknown
  std::unique_ptr<TPxMask> alphaMask;  // separate alpha returned by a reader
};

using TPxCodecFunction = void (*)(TPxCodecCall& call);
// Reads the page or frame the record's image index names and returns the
// number of pages or frames of the file (0 when it has none).
using TPxPageReader = int (*)(TPxCodecCall& call);
// Writes the bitmap as one page: the first starts the file, later ones are
// appended to the pages before them.
using TPxPageWriter = void (*)(TPxCodecCall& call, bool append);
