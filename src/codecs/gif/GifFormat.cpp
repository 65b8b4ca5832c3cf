// The GIF format: registry facts, probe and codec entries.
#include "bitmap/Bitmap.h"
#include "codecs/gif/Gif.h"
#include "io/FormatDeclaration.h"
#include "io/StreamHeader.h"

namespace {

constexpr std::string_view kGifSignature = "GIF";
constexpr std::uint32_t kGifHeaderSize = 13;  // signature, version, screen descriptor

void LoadGif(TPxCodecCall& call) {
  // Passing false twice keeps transparency, so a transparent frame may fill call.alphaMask, and
  // reads the pixels rather than only the record.
  int frames = 0;
  ReadGifStream(call.stream, call.bitmap, frames, false, call.alphaMask, false, call.progress,
                call.params);
}

void SaveGif(TPxCodecCall& call) {
  WriteGifStream(call.stream, call.bitmap, call.params, call.progress);
}

bool IsGif(const TPxProbeInput& in) {
  // A match needs more than the 13 header bytes and the leading "GIF"; the version digits after it
  // are not checked.
  return in.size > kGifHeaderSize && StartsWith(in, kGifSignature);
}

constexpr TPxFormatProbe kProbes[] = {{2, IsGif}};

}  // namespace

// Registers GIF for reading and writing through LoadGif and SaveGif, with frames loaded as an
// animation.
extern const TPxFormatDeclaration kGifFormat = {
    .id = ftGIF,
    .fullName = "CompuServe Bitmap",
    .extensions = "GIF",
    .paramsPages = ppGIF,
    .reads = true,
    .writes = true,
    .streamTag = kStreamTagGif,
    .load = LoadGif,
    .save = SaveGif,
    .probes = kProbes,
    .frames = TPxFrameLoad::animation,
};
