// The metafile formats: drawn to a raster on load, never written.
#include <cstddef>
#include <cstdint>

#include "base/Endian.h"
#include "codecs/metafile/Metafile.h"
#include "io/CodecModule.h"
#include "io/FormatDeclaration.h"

namespace {

// When the first four bytes, read little-endian, equal this key, the memory metafile header is
// looked for after the 22-byte placeable header rather than at offset 0.
constexpr std::uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kMetafileHeaderSize = 18;
constexpr std::uint16_t kMetafileTypeMemory = 1;
constexpr std::uint16_t kMetafileHeaderWords = 9;
// Offset in the memory metafile header of a word that the probe requires to be zero.
constexpr std::size_t kMetafileParameterCountOffset = 16;

constexpr std::uint32_t kEmfHeaderRecordType = 1;
constexpr std::size_t kEmfSignatureOffset = 40;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// The shared library and exported entry table handed to LoadFromModule for WMF loading; the table
// veilpix_wmf_codec holds the WMF load entry, while EMF is read by a function linked in directly.
constexpr TPxCodecModule kMetafileModule = {"libveilpix-wmf.so", "veilpix_wmf_codec"};

void LoadEnhancedMetafile(TPxCodecCall& call) {
  ReadEmfStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

// An optional placeable header, then a memory metafile's header.
bool ProbeMetafile(const TPxProbeInput& in) {
  // Up to 40 bytes, enough for both headers; a shorter stream yields fewer, hence the size checks.
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kPlaceableHeaderSize + kMetafileHeaderSize);
  if (bytes.size() < 4) return false;
  // Example: a file opening with the key gives at = 22 and needs 40 bytes; any other gives at = 0
  // and needs 18.
  const std::size_t at = LoadLE32(bytes.data()) == kPlaceableMetafileKey ? kPlaceableHeaderSize : 0;
  if (bytes.size() < at + kMetafileHeaderSize) return false;
  return LoadLE16(&bytes[at]) == kMetafileTypeMemory &&
         LoadLE16(&bytes[at + 2]) == kMetafileHeaderWords &&
         LoadLE16(&bytes[at + kMetafileParameterCountOffset]) == 0;
}

bool ProbeEnhancedMetafile(const TPxProbeInput& in) {
  // Needs all 44 bytes: record type 1 at offset 0 and the signature at offset 40.
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kEmfSignatureOffset + 4);
  return bytes.size() == kEmfSignatureOffset + 4 &&
         LoadLE32(bytes.data()) == kEmfHeaderRecordType &&
         LoadLE32(&bytes[kEmfSignatureOffset]) == kEmfSignature;
}

constexpr TPxFormatProbe kMetafileProbes[] = {{20, ProbeMetafile}};
constexpr TPxFormatProbe kEnhancedMetafileProbes[] = {{21, ProbeEnhancedMetafile}};

}  // namespace

extern const TPxFormatDeclaration kMetafileFormat = {.id = ftWMF,
                                                     .fullName = "Windows Metafile",
                                                     .extensions = "WMF",
                                                     .reads = true,
                                                     .load = LoadFromModule<kMetafileModule>,
                                                     .probes = kMetafileProbes};
extern const TPxFormatDeclaration kEnhancedMetafileFormat = {
    .id = ftEMF,
    .fullName = "Enhanced Windows Metafile",
    .extensions = "EMF",
    .reads = true,
    .load = LoadEnhancedMetafile,
    .probes = kEnhancedMetafileProbes};
