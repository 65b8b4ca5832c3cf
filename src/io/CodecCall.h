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
// Takes the frames a sequence reader decodes, in order: the reader leaves
// each in the call's bitmap and record, with its display duration.
class TPxFrameSink {
 public:
  virtual ~TPxFrameSink() = default;
  // False: the reader stops.
  virtual bool TakeFrame(TPxCodecCall& call, int durationMs) = 0;
  // After the last frame: how many frames of the file were not loaded
  // because they were past the record's budget.
  virtual void FramesLeftOut(int count) = 0;
};
// Reads every frame of the file in one pass, handing each to the sink.
using TPxSequenceReader = void (*)(TPxCodecCall& call, TPxFrameSink& sink);
// Writes the bitmap as one page: the first starts the file, later ones are
// appended to the pages before them.
using TPxPageWriter = void (*)(TPxCodecCall& call, bool append);
