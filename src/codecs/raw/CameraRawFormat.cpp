// The camera raw format: registry facts, probes and the reader.
#include <string_view>

#include "codecs/raw/CameraRaw.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

// Headers of camera raw files that are not TIFF-structured.
constexpr std::string_view kRawSignatures[] = {
    "FUJIFILMCCD-RAW"sv,  // Fuji RAF
    "\0MRM"sv,            // Minolta MRW
    "FOVb"sv,             // Sigma X3F
};
constexpr auto kCrwByteOrder = "II"sv;
constexpr auto kCrwHeapSignature = "HEAPCCDR"sv;
constexpr std::size_t kCrwHeapOffset = 6;
constexpr std::size_t kRawProbeBytes = 16;  // covers every raw signature

// Raw files that are not TIFF-structured; TIFF-structured ones (DNG among
// them) are known by their extension.
bool ProbeCameraRaw(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kRawProbeBytes);
  for (std::string_view signature : kRawSignatures) {
    if (HasAt(bytes, 0, signature)) return true;
  }
  return HasAt(bytes, 0, kCrwByteOrder) && HasAt(bytes, kCrwHeapOffset, kCrwHeapSignature);
}

constexpr TPxFormatProbe kProbes[] = {{26, ProbeCameraRaw}};

void LoadCameraRaw(TPxCodecCall& call) {
  ReadCameraRawStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

}  // namespace

extern const TPxFormatDeclaration kCameraRawFormat = {
    .id = ftRAW,
    .fullName = "Camera RAW",
    .extensions = "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2;DNG",
    .reads = true,
    .load = LoadCameraRaw,
    .probes = kProbes};
