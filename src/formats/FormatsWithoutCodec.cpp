// Formats the registry lists and detection recognises, but that have no
// codec yet: their loads and saves fail with a reason.
#include <cstddef>
#include <string_view>

#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kDicomSignature = "DICM"sv;
constexpr std::size_t kDicomPrefixSize = 128;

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

bool ProbeDicom(const TPxProbeInput& in) {
  return HasAt(ReadProbeBytes(in, kDicomPrefixSize, kDicomSignature.size()), 0, kDicomSignature);
}

bool ProbeCameraRaw(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kRawProbeBytes);
  for (std::string_view signature : kRawSignatures) {
    if (HasAt(bytes, 0, signature)) return true;
  }
  return HasAt(bytes, 0, kCrwByteOrder) && HasAt(bytes, kCrwHeapOffset, kCrwHeapSignature);
}

constexpr TPxFormatProbe kDicomProbes[] = {{11, ProbeDicom}};
constexpr TPxFormatProbe kCameraRawProbes[] = {{26, ProbeCameraRaw}};

}  // namespace

extern const TPxFormatDeclaration kRawBitmapFormat = {
    .id = ftRawBitmap, .fullName = "Raw Bitmap", .reads = true, .writes = true};
extern const TPxFormatDeclaration kDicomFormat = {.id = ftDICOM,
                                                  .fullName = "DICOM Bitmap",
                                                  .extensions = "DCM;DIC;DICOM;V2",
                                                  .reads = true,
                                                  .probes = kDicomProbes,
                                                  .frames = TPxFrameLoad::pages};
extern const TPxFormatDeclaration kCameraRawFormat = {
    .id = ftRAW,
    .fullName = "Camera RAW",
    .extensions = "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2",
    .reads = true,
    .probes = kCameraRawProbes};
extern const TPxFormatDeclaration kVectorObjectsFormat = {.id = ftVEC,
                                                          .fullName = "Vectorial objects",
                                                          .extensions = "VEC",
                                                          .reads = true,
                                                          .writes = true};
extern const TPxFormatDeclaration kLayersFormat = {
    .id = ftLYR, .fullName = "Layers", .extensions = "LYR", .reads = true, .writes = true};
extern const TPxFormatDeclaration kLayersAndObjectsFormat = {.id = ftALL,
                                                             .fullName = "Layers and objects",
                                                             .extensions = "ALL",
                                                             .reads = true,
                                                             .writes = true};

