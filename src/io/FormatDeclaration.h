#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "io/CodecCall.h"
#include "io/FileTypes.h"
#include "io/FormatProbe.h"

// A content probe and its place in the detection chain (lower runs first).
struct TPxFormatProbe {
  int step;
  bool (*matches)(const TPxProbeInput& in);
};

// How the multi-image loader puts a file of the format into a list.
enum class TPxFrameLoad {
  single,     // one image through the single-image route
  pages,      // every page one image, through readPage
  animation,  // every frame drawn over the earlier ones
  sequence,   // every frame one image, decoded in one pass through readFrames
};

// Everything the program knows about one format, declared beside its codec.
// The registry, detection, the save dispatch and the multi-image loader are
// built from these.
// Why a writer that takes its bit depth from the record would change pixel
// bytes of the image: the record's depth is too shallow for it. Empty when not.
std::string RecordDepthLossReason(const TPxIOParams& params, const TPxBitmap& image);

// The loss reason of a lossless writer that takes its depth from the image,
// whatever the record says: none.
std::string DepthFromImage(const TPxIOParams& params, const TPxBitmap& image);

struct TPxFormatDeclaration {
  TPxFileType id = ftUnknown;
  std::string_view fullName;
  // Upper case, no dots, separated by ";": the registry's extensions, which
  // also choose the format on load and save.
  std::string_view extensions;
  // More extensions that choose the writer on save, in the same form.
  std::string_view saveExtensions;
  std::uint16_t paramsPages = 0;
  // Whether the registry lists the format, and whether its record says it
  // reads and writes.
  bool registered = true;
  bool reads = false;
  bool writes = false;
  // Whether the writer keeps every pixel byte when its setting is deep
  // enough for the image, and whether it keeps the alpha channel.
  bool keepsPixels = false;
  bool keepsAlpha = false;
  std::string_view streamTag;       // tag of the stream header
  TPxCodecFunction load = nullptr;  // null while the format has no reader
  TPxCodecFunction save = nullptr;  // null while the format has no writer
  std::span<const TPxFormatProbe> probes;
  TPxFrameLoad frames = TPxFrameLoad::single;
  TPxPageReader readPage = nullptr;   // pages: one page of the file
  TPxPageWriter writePage = nullptr;  // a list saved as the pages of one file
  TPxSequenceReader readFrames = nullptr;  // sequence: every frame of the file
  // Why the writer, with the record's settings, would change pixel bytes of
  // the image (empty when it keeps them); null: RecordDepthLossReason.
  std::string (*lossReason)(const TPxIOParams& params, const TPxBitmap& image) = nullptr;
};
