// The HEIF and AVIF formats: registry facts, probes and the shared reader.
#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "base/Endian.h"
#include "codecs/heif/Heif.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

// In the file-type box, a 4-byte big-endian size and the type come first. The major brand is at 8,
// a 4-byte minor version follows, and compatible brands start at 16.
constexpr auto kFileTypeBox = "ftyp"sv;
constexpr std::size_t kBoxTypeOffset = 4;
constexpr std::size_t kMajorBrandOffset = 8;
constexpr std::size_t kCompatibleBrandsOffset = 16;
constexpr std::size_t kBrandSize = 4;
constexpr std::size_t kMaxFileTypeBox = 256;  // room for 60 brands

constexpr std::array kAvifBrands = {"avif"sv, "avis"sv};
constexpr std::array kHeifBrands = {"heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv,
                                    "hevx"sv, "hevm"sv, "hevs"sv, "mif1"sv, "msf1"sv};

bool IsOneOf(std::string_view brand, std::span<const std::string_view> brands) {
  return std::ranges::find(brands, brand) != brands.end();
}

void LoadHeif(TPxCodecCall& call) {
  ReadHeifStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

bool IsHeif(const TPxProbeInput& in) { return HeifFamilyOf(in) == ftHEIF; }
bool IsAvif(const TPxProbeInput& in) { return HeifFamilyOf(in) == ftAVIF; }

// After every probe of the registry's formats and WebP's.
constexpr TPxFormatProbe kHeifProbes[] = {{31, IsHeif}};
// Probe records name the format by number, matching ftHEIF (31) and ftAVIF (32).
constexpr TPxFormatProbe kAvifProbes[] = {{32, IsAvif}};

}  // namespace

// An AV1 brand anywhere makes an AVIF file unless the major brand is a
// HEVC one; the generic image brands alone make a HEIF file.
TPxFileType HeifFamilyOf(const TPxProbeInput& in) {
  const TPxProbeBytes head = ReadProbeBytes(in, 0, kMaxFileTypeBox);
  // Too short to reach the compatible brands, or not a file-type box: no verdict.
  if (head.size() < kCompatibleBrandsOffset || !HasAt(head, kBoxTypeOffset, kFileTypeBox))
    return ftUnknown;
  // The box's own size bounds the brand scan, capped by the bytes read. A 24-byte box gives brands
  // at 16 and 20 only, and a size below 20 gives none.
  const std::size_t boxSize = std::min<std::size_t>(LoadBE32(head.data()), head.size());
  const auto brandAt = [&](std::size_t at) {
    return std::string_view(reinterpret_cast<const char*>(head.data() + at), kBrandSize);
  };
  const std::string_view major = brandAt(kMajorBrandOffset);
  if (IsOneOf(major, kAvifBrands)) return ftAVIF;
  bool heif = IsOneOf(major, kHeifBrands);
  // A HEVC major brand decides at once. The generic mif1 and msf1 still let a compatible AV1 brand
  // make the file AVIF.
  if (heif && major != "mif1"sv && major != "msf1"sv) return ftHEIF;
  for (std::size_t at = kCompatibleBrandsOffset; at + kBrandSize <= boxSize; at += kBrandSize) {
    if (IsOneOf(brandAt(at), kAvifBrands)) return ftAVIF;
    heif = heif || IsOneOf(brandAt(at), kHeifBrands);
  }
  return heif ? TPxFileType{ftHEIF} : TPxFileType{ftUnknown};
}

extern const TPxFormatDeclaration kHeifFormat = {
    .id = ftHEIF,
    .fullName = "HEIF Image",
    .extensions = "HEIC;HEIF;HIF",
    .reads = true,
    .load = LoadHeif,
    .probes = kHeifProbes,
};

extern const TPxFormatDeclaration kAvifFormat = {
    .id = ftAVIF,
    .fullName = "AV1 Image File",
    .extensions = "AVIF",
    .reads = true,
    .load = LoadHeif,
    .probes = kAvifProbes,
};
