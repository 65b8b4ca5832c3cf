// The HD Photo format: registry facts, probe and codec entries.
#include <string>

#include "codecs/tiff/TiffProbe.h"
#include "io/CodecModule.h"
#include "io/FormatDeclaration.h"
#include "io/IOParams.h"

namespace {

constexpr TPxCodecModule kModule = {"libveilpix-hdphoto.so", "veilpix_hdphoto_codec"};

bool IsHdPhoto(const TPxProbeInput& in) { return IsHdPhotoStream(in.stream); }

constexpr TPxFormatProbe kProbes[] = {{8, IsHdPhoto}};

std::string HdPhotoLossReason(const TPxIOParams& params, const TPxBitmap& image) {
  if (params.HdpQuantization > 1) return "HD Photo with quantization changes pixel bytes";
  return RecordDepthLossReason(params, image);
}

}  // namespace

extern const TPxFormatDeclaration kHdPhotoFormat = {.id = ftHDP,
                                                    .fullName = "Microsoft HD Photo",
                                                    .extensions = "WDP;HDP",
                                                    .reads = true,
                                                    .writes = true,
                                                    .keepsPixels = true,
                                                    .keepsAlpha = true,
                                                    .load = LoadFromModule<kModule>,
                                                    .save = SaveFromModule<kModule>,
                                                    .probes = kProbes,
                                                    .lossReason = HdPhotoLossReason};
