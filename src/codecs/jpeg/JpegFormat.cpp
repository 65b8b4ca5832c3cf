// The JPEG format: registry facts, probes and codec entries.
#include "bitmap/Bitmap.h"
#include "codecs/jpeg/Jpeg.h"
#include "codecs/jpeg/JpegProbe.h"
#include "io/FormatDeclaration.h"
#include "io/StreamHeader.h"

namespace {

// Only NativePixelFormat comes from the record. Every other read option keeps its default, and the
// row count is dropped.
void LoadJpeg(TPxCodecCall& call) {
  ReadJpegStream(call.stream, nullptr, call.bitmap, {.nativeFormat = call.params.NativePixelFormat},
                 call.progress, call.params);
}

// The bitmap is converted and the markers are set up before writing. An EJpegError thrown by the
// writer leaves this function unhandled.
void SaveJpeg(TPxCodecCall& call) {
  PrepareJpegSave(call.bitmap, call.params);
  WriteJpegStream(call.stream, call.bitmap, call.params, call.progress);
}

// This probe accepts data that starts with the JPEG stream tag.
bool IsJpegStreamHeader(const TPxProbeInput& in) {
  return StartsWithStreamHeader(in, kStreamTagJpeg);
}

// FF D8 FF near the start, after up to 149 bytes of something else.
bool HasJpegStart(const TPxProbeInput& in) {
  // Fewer bytes than kJpegStartSearchBytes are fine, because FindJpegStart searches only what it
  // gets.
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kJpegStartSearchBytes);
  return FindJpegStart(bytes.data(), bytes.size()).has_value();
}

constexpr TPxFormatProbe kProbes[] = {{1, IsJpegStreamHeader}, {24, HasJpegStart}};

}  // namespace

extern const TPxFormatDeclaration kJpegFormat = {
    .id = ftJPEG,
    .fullName = "JPEG Bitmap",
    .extensions = "JPG;JPEG;JPE;JIF",
    .paramsPages = ppJPEG,
    .reads = true,
    .writes = true,
    .streamTag = kStreamTagJpeg,
    .load = LoadJpeg,
    .save = SaveJpeg,
    .probes = kProbes,
};
