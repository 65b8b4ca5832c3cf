// The PNG format: registry facts, probe and codec entries.
#include "bitmap/Bitmap.h"
#include "codecs/png/Png.h"
#include "io/FormatDeclaration.h"
#include "io/StreamHeader.h"

namespace {

constexpr std::string_view kPngSignature = "\x89PNG";
constexpr std::uint32_t kPngSignatureSize = 8;

// Reads the whole image, then passes the record's background colour to the caller. That is the
// bKGD colour, or the record's earlier value if the file has no bKGD.
void LoadPng(TPxCodecCall& call) {
  ReadPngStream(call.stream, call.bitmap, call.params, false, call.progress);
  const TPxRGB background = call.params.PngBackground;
  call.background = MakeColor(background.r, background.g, background.b);
}

// The alpha channel goes to the writer as its mask.
void SavePng(TPxCodecCall& call) {
  const TPxMask* mask = call.bitmap.HasAlphaChannel() ? call.bitmap.AlphaChannel() : nullptr;
  WritePngStream(call.stream, call.bitmap, call.params, mask, call.progress);
}

bool IsPng(const TPxProbeInput& in) {
  // The data must be longer than the eight-byte signature, so a bare signature is not taken for an
  // image.
  return in.size > kPngSignatureSize && StartsWith(in, kPngSignature);
}

constexpr TPxFormatProbe kProbes[] = {{10, IsPng}};

}  // namespace

// Registers the format. The load and save entries take their stream, bitmap, record and progress
// from the codec call.
extern const TPxFormatDeclaration kPngFormat = {
    .id = ftPNG,
    .fullName = "Portable Network Graphics",
    .extensions = "PNG",
    .paramsPages = ppPNG,
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .keepsAlpha = true,
    .streamTag = kStreamTagPng,
    .load = LoadPng,
    .save = SavePng,
    .probes = kProbes,
};
