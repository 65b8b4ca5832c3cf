// The PCX format: registry facts, probes and codec entries.
#include "bitmap/Bitmap.h"
#include "codecs/pcx/Pcx.h"
#include "io/FormatDeclaration.h"
#include "io/StreamHeader.h"

namespace {

using namespace std::string_view_literals;

// Four bytes including the trailing NUL; the signature probe also wants at least one byte after
// them.
constexpr auto kPcxSignature = "PCX\0"sv;
constexpr std::size_t kPcxHeaderSize = 128;
constexpr std::uint8_t kPcxManufacturer = 0x0A;
constexpr std::uint8_t kPcxMaxVersion = 5;

// call.sizeLimit reaches ReadPcxStream as the image's byte count, so 0 or less means the rest of
// the stream.
void LoadPcx(TPxCodecCall& call) {
  ReadPcxStream(call.stream, call.bitmap, call.params, false, call.progress, call.sizeLimit);
}

void SavePcx(TPxCodecCall& call) {
  WritePcxStream(call.stream, call.bitmap, call.params, call.progress);
}

bool IsPcxStreamHeader(const TPxProbeInput& in) {
  return StartsWithStreamHeader(in, kStreamTagPcx);
}

bool HasPcxSignature(const TPxProbeInput& in) {
  return in.size > kPcxSignature.size() && StartsWith(in, kPcxSignature);
}

bool HasPcxHeader(const TPxProbeInput& in) {
  // Only inputs longer than the 128-byte header qualify; then the manufacturer byte and a version
  // of at most 5 decide.
  if (in.size <= kPcxHeaderSize) return false;
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, 2);
  return bytes.size() == 2 && bytes[0] == kPcxManufacturer && bytes[1] <= kPcxMaxVersion;
}

// Three ways to recognise PCX: a stream header tag, the literal signature, or a bare file header.
constexpr TPxFormatProbe kProbes[] = {
    {3, IsPcxStreamHeader}, {4, HasPcxSignature}, {6, HasPcxHeader}};

}  // namespace

extern const TPxFormatDeclaration kPcxFormat = {
    .id = ftPCX,
    .fullName = "PaintBrush",
    .extensions = "PCX",
    .paramsPages = ppPCX,
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .streamTag = kStreamTagPcx,
    .load = LoadPcx,
    .save = SavePcx,
    .probes = kProbes,
};
