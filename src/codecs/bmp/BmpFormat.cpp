// The Windows Bitmap format: registry facts, probe and codec entries.
#include "bitmap/Bitmap.h"
#include "codecs/bmp/Bmp.h"
#include "io/FormatDeclaration.h"
#include "io/StreamHeader.h"

namespace {

constexpr std::string_view kBmpSignature = "BM";
constexpr std::uint32_t kBmpFileHeaderSize = 14;

void LoadBmp(TPxCodecCall& call) {
  // Only the record's BmpAlpha turns on reading 32-bit alpha. The other options keep their
  // defaults, so a file header is expected unless the record's DibWithoutHeader is set.
  ReadBmpStream(call.stream, call.bitmap, call.sizeLimit, call.params, call.progress,
                call.alphaMask, {.ignoreAlpha = !call.params.BmpAlpha});
}

void SaveBmp(TPxCodecCall& call) {
  WriteBmpStream(call.stream, call.bitmap, call.params, call.params.BmpAlpha, call.progress);
}

bool IsBmp(const TPxProbeInput& in) {
  // A file must be longer than the 14-byte file header and begin with "BM".
  return in.size > kBmpFileHeaderSize && StartsWith(in, kBmpSignature);
}

constexpr TPxFormatProbe kProbes[] = {{5, IsBmp}};

}  // namespace

extern const TPxFormatDeclaration kBmpFormat = {
    .id = ftBMP,
    .fullName = "Windows Bitmap",
    .extensions = "BMP;DIB;RLE",
    .paramsPages = ppBMP,
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .streamTag = kStreamTagBmp,
    .load = LoadBmp,
    .save = SaveBmp,
    .probes = kProbes,
};
