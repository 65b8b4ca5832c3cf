// The JPEG 2000 formats: a JP2 file and a bare code stream.
#include <string_view>

#include "io/CodecModule.h"
#include "io/FormatDeclaration.h"
#include "io/IOParams.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kJp2SignatureBox = "\0\0\0\x0CjP  \x0D\x0A\x87\x0A"sv;
constexpr auto kJ2kSignature = "\xFF\x4F\xFF\x51"sv;

// Both formats load from the same shared library, each through its own entry point.
constexpr TPxCodecModule kFileModule = {"libveilpix-jpeg2000.so", "veilpix_jp2_codec"};
constexpr TPxCodecModule kCodeStreamModule = {"libveilpix-jpeg2000.so", "veilpix_j2k_codec"};

// A file must begin with the full JP2 signature box.
bool IsFile(const TPxProbeInput& in) { return StartsWith(in, kJp2SignatureBox); }

// A bare code stream must begin with these four bytes.
bool IsCodeStream(const TPxProbeInput& in) { return StartsWith(in, kJ2kSignature); }

// Each probe pairs a number with its test; the file and the code stream formats each have one.
constexpr TPxFormatProbe kFileProbes[] = {{16, IsFile}};
constexpr TPxFormatProbe kCodeStreamProbes[] = {{17, IsCodeStream}};

// A rate above 1 always reports a loss. Otherwise only the depth check of the record and image can
// report one.
std::string Jpeg2000LossReason(const TPxIOParams& params, const TPxBitmap& image) {
  if (params.Jpeg2000Rate > 1) return "JPEG 2000 with a compression rate changes pixel bytes";
  return RecordDepthLossReason(params, image);
}

}  // namespace

// The two declarations differ only in id, names, extensions, module and probes. Extensions are
// separated by semicolons.
extern const TPxFormatDeclaration kJpeg2000FileFormat = {.id = ftJP2,
                                                         .fullName = "JPEG2000",
                                                         .extensions = "JP2",
                                                         .paramsPages = ppJ2000,
                                                         .reads = true,
                                                         .writes = true,
                                                         .keepsPixels = true,
                                                         .keepsAlpha = true,
                                                         .load = LoadFromModule<kFileModule>,
                                                         .save = SaveFromModule<kFileModule>,
                                                         .probes = kFileProbes,
                                                         .lossReason = Jpeg2000LossReason};
extern const TPxFormatDeclaration kJpeg2000CodeStreamFormat = {
    .id = ftJ2K,
    .fullName = "JPEG2000 Code Stream",
    .extensions = "J2K;JPC;J2C",
    .paramsPages = ppJ2000,
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .keepsAlpha = true,
    .load = LoadFromModule<kCodeStreamModule>,
    .save = SaveFromModule<kCodeStreamModule>,
    .probes = kCodeStreamProbes,
    .lossReason = Jpeg2000LossReason};
