// The JPEG XL format: registry facts, probe and codec entries.
#include "codecs/jxl/Jxl.h"
#include "io/CodecModule.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kCodeStreamSignature = "\xFF\x0A"sv;
constexpr auto kContainerSignature = "\0\0\0\x0CJXL \x0D\x0A\x87\x0A"sv;
constexpr std::uint32_t kMinSize = 12;

constexpr TPxCodecModule kModule = {"libveilpix-jxl.so", "veilpix_jxl_codec"};

bool IsJxl(const TPxProbeInput& in) {
  return in.size >= kMinSize &&
         (StartsWith(in, kCodeStreamSignature) || StartsWith(in, kContainerSignature));
}

// After every probe of the registry's formats, WebP's and HEIF's.
constexpr TPxFormatProbe kProbes[] = {{33, IsJxl}};

// Without the native format flag a file reads back as 8-bit colour: only such
// images keep their bytes, and only in the lossless mode.
std::string JxlLossReason(const TPxIOParams& params, const TPxBitmap& image) {
  if (!params.JxlLossless) return "lossy JPEG XL changes pixel bytes";
  if (image.PixelFormat() != px24RGB)
    return "the JPEG XL format reads back every image as 8-bit colour";
  return {};
}

}  // namespace

extern const TPxFormatDeclaration kJxlFormat = {
    .id = ftJXL,
    .fullName = "JPEG XL",
    .extensions = "JXL",
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .keepsAlpha = true,
    .load = LoadFromModule<kModule>,
    .save = SaveFromModule<kModule>,
    .probes = kProbes,
    .lossReason = JxlLossReason,
};
