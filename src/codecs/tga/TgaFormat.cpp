// The Targa format: registry facts, probe and codec entries.
#include "bitmap/Bitmap.h"
#include "codecs/tga/Tga.h"
#include "io/FormatDeclaration.h"

namespace {

// Hands a load call's stream, bitmap, record, progress and size bound to the reader.
void LoadTga(TPxCodecCall& call) {
  ReadTgaStream(call.stream, call.bitmap, call.params, call.progress, call.sizeLimit);
}

// Hands a save call's stream, bitmap, record and progress to the writer.
void SaveTga(TPxCodecCall& call) {
  WriteTgaStream(call.stream, call.bitmap, call.params, call.progress);
}

// Screens the header bytes: colour map type (byte 1) is 0 or 1, image type (byte 2) is 1 to 3 or
// the run-length 9 to 11, depth (byte 16) is a usual pixel size, and width (12) and height (14)
// are nonzero. The reader checks depth more strictly, so a file passing here may still be refused.
bool ProbeTarga(const TPxProbeInput& in) {
  const TPxProbeBytes h = ReadProbeBytes(in, 0, TPxTgaHeader::kSize);
  // A stream shorter than 18 bytes is never taken as Targa.
  if (h.size() < TPxTgaHeader::kSize) return false;
  const std::uint8_t colorMapType = h[1];
  const std::uint8_t imageType = h[2];
  const std::uint8_t depth = h[16];
  const bool typeOk = (imageType >= 1 && imageType <= 3) || (imageType >= 9 && imageType <= 11);
  const bool depthOk =
      depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  const bool sizeOk = LoadLE16(&h[12]) != 0 && LoadLE16(&h[14]) != 0;
  return typeOk && colorMapType <= 1 && depthOk && sizeOk;
}

constexpr TPxFormatProbe kProbes[] = {{14, ProbeTarga}};

}  // namespace

extern const TPxFormatDeclaration kTargaFormat = {
    .id = ftTGA,
    .fullName = "Targa Bitmap",
    .extensions = "TGA;TARGA;VDA;ICB;VST;PIX",
    .saveExtensions = "WIN",
    .paramsPages = ppTGA,
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .keepsAlpha = true,
    .load = LoadTga,
    .save = SaveTga,
    .probes = kProbes,
    .lossReason = DepthFromImage,
};
