// The portable pixmap family: registry facts, probe and codec entries.
#include <algorithm>
#include <string_view>

#include "bitmap/Bitmap.h"
#include "codecs/pxm/Pxm.h"
#include "codecs/pxm/PxmTokens.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

constexpr std::size_t kProbeBytes = 64 * 1024;
constexpr int kProbeMaxLines = 500;
constexpr int kMaxDigits = 9;
constexpr std::string_view kArbitraryMapKeys[] = {"WIDTH"sv,  "HEIGHT"sv,   "DEPTH"sv,
                                                  "MAXVAL"sv, "TUPLTYPE"sv, "ENDHDR"sv};

void LoadPxm(TPxCodecCall& call) {
  ReadPxmStream(call.stream, call.bitmap, call.params, call.progress, call.sizeLimit);
}

void SavePxm(TPxCodecCall& call) {
  WritePxmStream(call.stream, call.bitmap, call.params, call.progress);
}

bool IsPositiveNumber(std::string_view token) {
  if (token.empty() || token.size() > kMaxDigits) return false;
  if (!std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return token.find_first_not_of('0') != std::string_view::npos;
}

// "P1" to "P6" followed by a positive width and height, or "P7" followed by
// one of its header keys.
bool ProbePortablePixmap(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, std::min<std::size_t>(kProbeBytes, in.size));
  TPxPxmTokens tokens(bytes, kProbeMaxLines);
  const std::string_view magic = tokens.Next();
  if (magic == "P7") {
    const std::string_view key = tokens.Next();
    return std::ranges::find(kArbitraryMapKeys, key) != std::end(kArbitraryMapKeys);
  }
  if (magic.size() != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6') return false;
  return IsPositiveNumber(tokens.Next()) && IsPositiveNumber(tokens.Next());
}

constexpr TPxFormatProbe kProbes[] = {{15, ProbePortablePixmap}};

}  // namespace

extern const TPxFormatDeclaration kPortablePixmapFormat = {
    .id = ftPXM,
    .fullName = "Portable Pixmap, GrayMap, BitMap",
    .extensions = "PXM;PPM;PGM;PBM",
    .saveExtensions = "PAM",
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .keepsAlpha = true,
    .load = LoadPxm,
    .save = SavePxm,
    .probes = kProbes,
    .lossReason = DepthFromImage,
};
