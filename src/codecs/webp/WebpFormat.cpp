// The WebP format: registry facts, probe and codec entries.
#include "codecs/webp/Webp.h"
#include "io/CodecModule.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kRiff = "RIFF"sv;
constexpr auto kWebpType = "WEBP"sv;
constexpr std::size_t kTypeOffset = 8;
constexpr std::uint32_t kMinSize = 20;  // RIFF header and one chunk header

constexpr TPxCodecModule kModule = {"libveilpix-webp.so", "veilpix_webp_codec"};

bool IsWebp(const TPxProbeInput& in) {
  const TPxProbeBytes header = ReadProbeBytes(in, 0, kTypeOffset + kWebpType.size());
  return in.size >= kMinSize && HasAt(header, 0, kRiff) && HasAt(header, kTypeOffset, kWebpType);
}

// After every probe of the registry's formats.
constexpr TPxFormatProbe kProbes[] = {{30, IsWebp}};

// A file reads back as 8-bit colour: only such images keep their bytes, and
// only in the lossless mode.
std::string WebpLossReason(const TPxIOParams& params, const TPxBitmap& image) {
  if (!params.WebpLossless) return "lossy WebP changes pixel bytes";
  if (image.PixelFormat() != px24RGB)
    return "the WebP format reads back every image as 8-bit colour";
  return {};
}

}  // namespace

extern const TPxFormatDeclaration kWebpFormat = {
    .id = ftWEBP,
    .fullName = "WebP",
    .extensions = "WEBP",
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .keepsAlpha = true,
    .load = LoadFromModule<kModule>,
    .save = SaveFromModule<kModule>,
    .probes = kProbes,
    .lossReason = WebpLossReason,
};
