// The JPEG XL format: registry facts, probe and codec entries.
#include "codecs/jxl/Jxl.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kCodeStreamSignature = "\xFF\x0A"sv;
constexpr auto kContainerSignature = "\0\0\0\x0CJXL \x0D\x0A\x87\x0A"sv;
constexpr std::uint32_t kMinSize = 12;

void LoadJxl(TPxCodecCall& call) {
  ReadJxlStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

void SaveJxl(TPxCodecCall& call) {
  WriteJxlStream(call.stream, call.bitmap, call.params, call.progress);
}

bool IsJxl(const TPxProbeInput& in) {
  return in.size >= kMinSize &&
         (StartsWith(in, kCodeStreamSignature) || StartsWith(in, kContainerSignature));
}

// After every probe of the registry's formats, WebP's and HEIF's.
constexpr TPxFormatProbe kProbes[] = {{33, IsJxl}};

}  // namespace

extern const TPxFormatDeclaration kJxlFormat = {
    .id = ftJXL,
    .fullName = "JPEG XL Image",
    .extensions = "JXL",
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .keepsAlpha = true,
    .load = LoadJxl,
    .save = SaveJxl,
    .probes = kProbes,
};
