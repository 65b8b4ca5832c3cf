// The Photoshop format: registry facts, probe and codec entries.
#include <string>

#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "codecs/psd/Psd.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

// The probe accepts a file only when these four bytes open it and the next 16-bit field is 1.
constexpr auto kPsdSignature = "8BPS"sv;
constexpr std::size_t kPsdHeaderSize = 26;
// These are probe bounds only: the reader later applies its own header rules and names the reason
// when a file passes here but cannot be read.
constexpr int kPsdMaxChannels = 24;
constexpr int kPsdMaxDepth = 16;
constexpr int kPsdColorModes = 10;

void LoadPsd(TPxCodecCall& call) {
  ReadPsdStream(call.stream, call.bitmap, call.params, call.progress, call.alphaMask);
}

void SavePsd(TPxCodecCall& call) {
  WritePsdStream(call.stream, call.bitmap, call.params, call.progress);
}

// The writer stores gray (8 or 16 bits) or 8-bit RGB whatever the record
// says: pixels of other formats are converted.
std::string PsdLossReason(const TPxIOParams&, const TPxBitmap& image) {
  // Gray, 1-bit, palette and 24- or 32-bit RGB images give an empty reason; any other format gets
  // a message naming its pixels.
  switch (image.PixelFormat()) {
    case px1g:
    case px8p:
    case px8g:
    case px16g:
    case px24RGB:
    case px32RGB:
      return {};
    default:
      return std::string("a Photoshop file is written as gray or 8-bit RGB, not as the image's ") +
             PixelFormatName(image.PixelFormat()) + " pixels";
  }
}

bool ProbePhotoshop(const TPxProbeInput& in) {
  const TPxProbeBytes h = ReadProbeBytes(in, 0, kPsdHeaderSize);
  // Fewer than 26 bytes, a wrong signature or a version other than 1 rejects the file before any
  // other field is decoded.
  if (h.size() < kPsdHeaderSize || !HasAt(h, 0, kPsdSignature) || LoadBE16(&h[4]) != 1)
    return false;
  const int channels = LoadBE16(&h[12]);
  const int depth = LoadBE16(&h[22]);
  const int mode = LoadBE16(&h[24]);
  // Example: 4 channels, depth 8 and mode 3 pass; depth 0 or 32, or 25 channels, fail.
  return channels >= 1 && channels <= kPsdMaxChannels && depth >= 1 && depth <= kPsdMaxDepth &&
         mode < kPsdColorModes;
}

constexpr TPxFormatProbe kProbes[] = {{22, ProbePhotoshop}};

}  // namespace

// Ties the probe, the two codec entries and the loss reason to ftPSD.
extern const TPxFormatDeclaration kPhotoshopFormat = {
    .id = ftPSD,
    .fullName = "Photoshop PSD",
    .extensions = "PSD",
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .keepsAlpha = true,
    .load = LoadPsd,
    .save = SavePsd,
    .probes = kProbes,
    .lossReason = PsdLossReason,
};
