// Formats the registry lists and detection recognises, but that have no
// codec yet: their loads and saves fail with a reason.
#include <cstdint>
#include <string_view>

#include "base/Endian.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kRiffSignature = "RIFF"sv;
constexpr auto kAviSignature = "AVI "sv;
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

constexpr TPxFormatProbe kVideoProbes[] = {{18, ProbeAvi}};
constexpr TPxFormatProbe kMetafileProbes[] = {{20, ProbeMetafile}};
constexpr TPxFormatProbe kEnhancedMetafileProbes[] = {{21, ProbeEnhancedMetafile}};

}  // namespace

extern const TPxFormatDeclaration kRawBitmapFormat = {
    .id = ftRawBitmap, .fullName = "Raw Bitmap", .reads = true, .writes = true};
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
