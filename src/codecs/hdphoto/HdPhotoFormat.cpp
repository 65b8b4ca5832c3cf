// The HD Photo format: registry facts, probe and codec entries.
#include <string>

#include "codecs/hdphoto/HdPhoto.h"
#include "codecs/tiff/TiffProbe.h"
#include "io/FormatDeclaration.h"
#include "io/IOParams.h"

namespace {

// Passes the call's size limit through, where 0 reads up to the stream's end.
void LoadHdPhoto(TPxCodecCall& call) {
  ReadHdPhotoStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

void SaveHdPhoto(TPxCodecCall& call) {
  WriteHdPhotoStream(call.stream, call.bitmap, call.params, call.progress);
}

// Detection is left to IsHdPhotoStream from the TIFF probe code.
bool IsHdPhoto(const TPxProbeInput& in) { return IsHdPhotoStream(in.stream); }

constexpr TPxFormatProbe kProbes[] = {{8, IsHdPhoto}};

// Quantization above 1 is reported as a loss before the shared depth check is consulted.
std::string HdPhotoLossReason(const TPxIOParams& params, const TPxBitmap& image) {
  if (params.HdpQuantization > 1) return "HD Photo with quantization changes pixel bytes";
  return RecordDepthLossReason(params, image);
}

}  // namespace

// Declares reading and writing with pixels and alpha kept; the load, save, probe and loss
// callbacks above are all routed through this entry.
extern const TPxFormatDeclaration kHdPhotoFormat = {.id = ftHDP,
                                                    .fullName = "Microsoft HD Photo",
                                                    .extensions = "WDP;HDP",
                                                    .reads = true,
                                                    .writes = true,
                                                    .keepsPixels = true,
                                                    .keepsAlpha = true,
                                                    .load = LoadHdPhoto,
                                                    .save = SaveHdPhoto,
                                                    .probes = kProbes,
                                                    .lossReason = HdPhotoLossReason};
