// The TIFF format: registry facts, probes, codec and page entries.
#include "bitmap/Bitmap.h"
#include "codecs/tiff/TiffProbe.h"
#include "codecs/tiff/TiffReader.h"
#include "codecs/tiff/TiffWriter.h"
#include "io/FormatDeclaration.h"
#include "io/IOParams.h"
#include "io/StreamHeader.h"

namespace {

// ReadTiffStream stores the page count in `pages`, which starts at 0 and is returned, so a call
// that leaves it untouched reports 0 pages.
int ReadTiffPage(TPxCodecCall& call) {
  int pages = 0;
  ReadTiffStream(&call.bitmap, call.stream, pages, {}, &call.alphaMask, call.progress,
                 &call.params);
  return pages;
}

void LoadTiff(TPxCodecCall& call) { ReadTiffPage(call); }

// `append` is passed straight through; SaveTiff always passes false, while writePage callers
// choose.
void WriteTiffPage(TPxCodecCall& call, bool append) {
  WriteTiffStream(call.stream, append, &call.bitmap, call.progress, call.params);
}

void SaveTiff(TPxCodecCall& call) { WriteTiffPage(call, false); }

bool IsTiffStreamHeader(const TPxProbeInput& in) {
  return StartsWithStreamHeader(in, kStreamTagTiff);
}

// Camera raw files are TIFF-structured too; they are not taken for TIFF.
bool IsPlainTiff(const TPxProbeInput& in) {
  // Both tests read the stream itself, and a stream that passes the TIFF test is still refused
  // when the camera-raw test also accepts it.
  return IsTiffStream(in.stream) && !IsCameraRawTiff(in.stream);
}

// Two probes: one matches the stream tag at the start, the other checks the structure and excludes
// camera raw.
constexpr TPxFormatProbe kProbes[] = {{7, IsTiffStreamHeader}, {9, IsPlainTiff}};

// JPEG and old-JPEG compression always report a loss; every other compression defers to the
// bit-depth check.
std::string TiffLossReason(const TPxIOParams& params, const TPxBitmap& image) {
  if (params.TiffCompression == tcJpeg || params.TiffCompression == tcOldJpeg)
    return "TIFF with JPEG compression changes pixel bytes";
  return RecordDepthLossReason(params, image);
}

}  // namespace

extern const TPxFormatDeclaration kTiffFormat = {
    .id = ftTIFF,
    .fullName = "TIFF Bitmap",
    .extensions = "TIF;TIFF;FAX;G3N;G3F;XIF",
    .paramsPages = ppTIFF,
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .keepsAlpha = true,
    .streamTag = kStreamTagTiff,
    .load = LoadTiff,
    .save = SaveTiff,
    .probes = kProbes,
    .frames = TPxFrameLoad::pages,
    .readPage = ReadTiffPage,
    .writePage = WriteTiffPage,
    .lossReason = TiffLossReason,
};
