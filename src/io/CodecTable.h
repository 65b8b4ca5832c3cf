#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "bitmap/Color.h"
#include "bitmap/Mask.h"
#include "io/FileFormats.h"

class TPxStream;
class TPxBitmap;
class TPxIOParams;
struct TPxIOProgress;

// One codec call of the load and save frames of TImageIO.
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

// The built-in per-format entries. A format without a reader or writer
// here fails its loads or saves with Aborting.
struct TPxCodecEntry {
  TPxFileType id;
  std::string_view streamTag;  // tag of the stream header
  TPxCodecFunction load;
  TPxCodecFunction save;
};

// Null for formats that have no per-format entry.
const TPxCodecEntry* CodecEntryFor(TPxFileType id);
