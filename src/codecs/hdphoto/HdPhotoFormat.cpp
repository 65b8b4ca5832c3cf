// The HD Photo format: registry facts, probe and codec entries.
#include "codecs/hdphoto/HdPhoto.h"
#include "codecs/tiff/TiffProbe.h"
#include "io/FormatDeclaration.h"

namespace {

void LoadHdPhoto(TPxCodecCall& call) {
  ReadHdPhotoStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

void SaveHdPhoto(TPxCodecCall& call) {
  WriteHdPhotoStream(call.stream, call.bitmap, call.params, call.progress);
}

bool IsHdPhoto(const TPxProbeInput& in) { return IsHdPhotoStream(in.stream); }

constexpr TPxFormatProbe kProbes[] = {{8, IsHdPhoto}};

}  // namespace

extern const TPxFormatDeclaration kHdPhotoFormat = {.id = ftHDP,
                                                    .fullName = "Microsoft HD Photo",
                                                    .extensions = "WDP;HDP",
                                                    .reads = true,
                                                    .writes = true,
                                                    .keepsPixels = true,
                                                    .keepsAlpha = true,
                                                    .load = LoadHdPhoto,
                                                    .save = SaveHdPhoto,
                                                    .probes = kProbes};
