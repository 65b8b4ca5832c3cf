// Formats the registry lists and detection recognises, but that have no
// codec yet: their loads and saves fail with a reason.
#include <cstdint>
#include <string_view>

#include "base/Endian.h"
#include "codecs/tiff/TiffProbe.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kDicomSignature = "DICM"sv;
constexpr auto kPsdSignature = "8BPS"sv;
constexpr std::size_t kDicomPrefixSize = 128;

constexpr std::size_t kIconHeaderSize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr std::uint32_t kIconMinSize = 23;
constexpr std::uint16_t kIconTypeIcon = 1;
constexpr std::uint16_t kIconTypeCursor = 2;

constexpr std::uint32_t kDcxMagic = 0x3ADE68B1;
constexpr std::size_t kDcxMaxPages = 1024;

constexpr std::size_t kPsdHeaderSize = 26;
constexpr int kPsdMaxChannels = 24;
constexpr int kPsdMaxDepth = 16;
constexpr int kPsdColorModes = 10;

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

bool ProbeHdPhoto(const TPxProbeInput& in) { return IsHdPhotoStream(in.stream); }

bool ProbeDicom(const TPxProbeInput& in) {
  return HasAt(ReadProbeBytes(in, kDicomPrefixSize, kDicomSignature.size()), 0, kDicomSignature);
}

// Icons and cursors share their header; only the type word differs.
bool IsIconDirectory(const TPxProbeInput& in, std::uint16_t type) {
  if (in.size < kIconMinSize) return false;
  const TPxProbeBytes header = ReadProbeBytes(in, 0, kIconHeaderSize);
  if (header.size() < kIconHeaderSize || LoadLE16(&header[0]) != 0 || LoadLE16(&header[2]) != type)
    return false;
  const std::size_t count = LoadLE16(&header[4]);
  if (count == 0 || kIconHeaderSize + count * kIconEntrySize > in.size) return false;
  const TPxProbeBytes entries = ReadProbeBytes(in, kIconHeaderSize, count * kIconEntrySize);
  if (entries.size() < count * kIconEntrySize) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &entries[i * kIconEntrySize];
    const std::size_t readPosition = kIconHeaderSize + (i + 1) * kIconEntrySize;
    if (entry[3] != 0 || LoadLE32(entry + 8) == 0 || LoadLE32(entry + 12) < readPosition)
      return false;
  }
  return true;
}

bool ProbeIcon(const TPxProbeInput& in) { return IsIconDirectory(in, kIconTypeIcon); }

bool ProbeCursor(const TPxProbeInput& in) { return IsIconDirectory(in, kIconTypeCursor); }


bool ProbeMultiPagePcx(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, 4 * (1 + kDcxMaxPages));
  if (bytes.size() < 4 || LoadLE32(bytes.data()) != kDcxMagic) return false;
  for (std::size_t at = 4; at + 4 <= bytes.size(); at += 4) {
    const std::uint32_t offset = LoadLE32(&bytes[at]);
    if (offset == 0) break;
    if (offset >= in.size) return false;
  }
  return true;
}

bool ProbePhotoshop(const TPxProbeInput& in) {
  const TPxProbeBytes h = ReadProbeBytes(in, 0, kPsdHeaderSize);
  if (h.size() < kPsdHeaderSize || !HasAt(h, 0, kPsdSignature) || LoadBE16(&h[4]) != 1)
    return false;
  const int channels = LoadBE16(&h[12]);
  const int depth = LoadBE16(&h[22]);
  const int mode = LoadBE16(&h[24]);
  return channels >= 1 && channels <= kPsdMaxChannels && depth >= 1 && depth <= kPsdMaxDepth &&
         mode < kPsdColorModes;
}

bool ProbeCameraRaw(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kRawProbeBytes);
  for (std::string_view signature : kRawSignatures) {
    if (HasAt(bytes, 0, signature)) return true;
  }
  return HasAt(bytes, 0, kCrwByteOrder) && HasAt(bytes, kCrwHeapOffset, kCrwHeapSignature);
}

constexpr TPxFormatProbe kHdPhotoProbes[] = {{8, ProbeHdPhoto}};
constexpr TPxFormatProbe kDicomProbes[] = {{11, ProbeDicom}};
constexpr TPxFormatProbe kIconProbes[] = {{12, ProbeIcon}};
constexpr TPxFormatProbe kCursorProbes[] = {{13, ProbeCursor}};
constexpr TPxFormatProbe kMultiPagePcxProbes[] = {{19, ProbeMultiPagePcx}};
constexpr TPxFormatProbe kPhotoshopProbes[] = {{22, ProbePhotoshop}};
constexpr TPxFormatProbe kCameraRawProbes[] = {{26, ProbeCameraRaw}};

}  // namespace

extern const TPxFormatDeclaration kRawBitmapFormat = {
    .id = ftRawBitmap, .fullName = "Raw Bitmap", .reads = true, .writes = true};
extern const TPxFormatDeclaration kIconFormat = {.id = ftICO,
                                                 .fullName = "Windows Icon",
                                                 .extensions = "ICO",
                                                 .reads = true,
                                                 .writes = true,
                                                 .probes = kIconProbes,
                                                 .frames = TPxFrameLoad::pages};
extern const TPxFormatDeclaration kCursorFormat = {.id = ftCUR,
                                                   .fullName = "Windows Cursor",
                                                   .extensions = "CUR",
                                                   .reads = true,
                                                   .probes = kCursorProbes};
extern const TPxFormatDeclaration kDicomFormat = {.id = ftDICOM,
                                                  .fullName = "DICOM Bitmap",
                                                  .extensions = "DCM;DIC;DICOM;V2",
                                                  .reads = true,
                                                  .probes = kDicomProbes,
                                                  .frames = TPxFrameLoad::pages};
extern const TPxFormatDeclaration kMultiPagePcxFormat = {.id = ftDCX,
                                                         .fullName = "Multipage PCX",
                                                         .extensions = "DCX",
                                                         .reads = true,
                                                         .writes = true,
                                                         .probes = kMultiPagePcxProbes,
                                                         .frames = TPxFrameLoad::pages};
extern const TPxFormatDeclaration kCameraRawFormat = {
    .id = ftRAW,
    .fullName = "Camera RAW",
    .extensions = "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2",
    .reads = true,
    .probes = kCameraRawProbes};
extern const TPxFormatDeclaration kPhotoshopFormat = {.id = ftPSD,
                                                      .fullName = "Photoshop PSD",
                                                      .extensions = "PSD",
                                                      .reads = true,
                                                      .writes = true,
                                                      .probes = kPhotoshopProbes};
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

// Not in the registry: HD Photo until a codec exists.
extern const TPxFormatDeclaration kHdPhotoFormat = {.id = ftHDP,
                                                    .fullName = "Microsoft HD Photo",
                                                    .extensions = "WDP;HDP",
                                                    .registered = false,
                                                    .reads = true,
                                                    .writes = true,
                                                    .probes = kHdPhotoProbes};
