// Formats the registry lists and detection recognises, but that have no
// codec yet: their loads and saves fail with a reason.
#include <cstdint>
#include <string_view>

#include "base/Endian.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kDicomSignature = "DICM"sv;
constexpr auto kRiffSignature = "RIFF"sv;
constexpr auto kAviSignature = "AVI "sv;
constexpr std::size_t kDicomPrefixSize = 128;
constexpr std::size_t kAviTypeOffset = 8;

constexpr std::uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kMetafileHeaderSize = 18;
constexpr std::uint16_t kMetafileTypeMemory = 1;
constexpr std::uint16_t kMetafileHeaderWords = 9;
constexpr std::size_t kMetafileParameterCountOffset = 16;

constexpr std::uint32_t kEmfHeaderRecordType = 1;
constexpr std::size_t kEmfSignatureOffset = 40;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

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

bool ProbeAvi(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kAviTypeOffset + kAviSignature.size());
  return HasAt(bytes, 0, kRiffSignature) && HasAt(bytes, kAviTypeOffset, kAviSignature);
}

bool ProbeMetafile(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kPlaceableHeaderSize + kMetafileHeaderSize);
  if (bytes.size() < 4) return false;
  const std::size_t at = LoadLE32(bytes.data()) == kPlaceableMetafileKey ? kPlaceableHeaderSize : 0;
  if (bytes.size() < at + kMetafileHeaderSize) return false;
  return LoadLE16(&bytes[at]) == kMetafileTypeMemory &&
         LoadLE16(&bytes[at + 2]) == kMetafileHeaderWords &&
         LoadLE16(&bytes[at + kMetafileParameterCountOffset]) == 0;
}

bool ProbeEnhancedMetafile(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kEmfSignatureOffset + 4);
  return bytes.size() == kEmfSignatureOffset + 4 &&
         LoadLE32(bytes.data()) == kEmfHeaderRecordType &&
         LoadLE32(&bytes[kEmfSignatureOffset]) == kEmfSignature;
}

bool ProbeCameraRaw(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kRawProbeBytes);
  for (std::string_view signature : kRawSignatures) {
    if (HasAt(bytes, 0, signature)) return true;
  }
  return HasAt(bytes, 0, kCrwByteOrder) && HasAt(bytes, kCrwHeapOffset, kCrwHeapSignature);
}

constexpr TPxFormatProbe kDicomProbes[] = {{11, ProbeDicom}};
constexpr TPxFormatProbe kVideoProbes[] = {{18, ProbeAvi}};
constexpr TPxFormatProbe kMetafileProbes[] = {{20, ProbeMetafile}};
constexpr TPxFormatProbe kEnhancedMetafileProbes[] = {{21, ProbeEnhancedMetafile}};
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
extern const TPxFormatDeclaration kMetafileFormat = {.id = ftWMF,
                                                     .fullName = "Windows Metafile",
                                                     .extensions = "WMF",
                                                     .reads = true,
                                                     .probes = kMetafileProbes};
extern const TPxFormatDeclaration kEnhancedMetafileFormat = {
    .id = ftEMF,
    .fullName = "Enhanced Windows Metafile",
    .extensions = "EMF",
    .reads = true,
    .probes = kEnhancedMetafileProbes};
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

// Not in the registry: video files, which only detection and the
// multi-image loader know.
extern const TPxFormatDeclaration kVideoFormat = {.id = ftAVI,
                                                  .fullName = "Video",
                                                  .extensions = "AVI",
                                                  .registered = false,
                                                  .reads = true,
                                                  .probes = kVideoProbes,
                                                  .frames = TPxFrameLoad::pages};
