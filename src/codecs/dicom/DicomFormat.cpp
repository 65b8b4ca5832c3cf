// The DICOM format: registry facts, probe, and every frame as a page.
#include <string_view>

#include "codecs/dicom/Dicom.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kSignature = "DICM"sv;
constexpr std::size_t kPrefixSize = 128;

bool ProbeDicom(const TPxProbeInput& in) {
  // Passes when the 4 bytes after the 128-byte preamble are the signature, whatever the preamble
  // holds.
  return HasAt(ReadProbeBytes(in, kPrefixSize, kSignature.size()), 0, kSignature);
}

constexpr TPxFormatProbe kProbes[] = {{11, ProbeDicom}};

int ReadDicomFrame(TPxCodecCall& call) {
  // Returns the frame count, so each frame can be read as a page; sizeLimit bounds how many bytes
  // of the stream the file may take.
  return ReadDicomStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

// Loading reads frame params.ImageIndex and drops the count.
void LoadDicom(TPxCodecCall& call) { ReadDicomFrame(call); }

}  // namespace

// Declares reading only; no save or writePage entry is set.
extern const TPxFormatDeclaration kDicomFormat = {.id = ftDICOM,
                                                  .fullName = "DICOM Bitmap",
                                                  .extensions = "DCM;DIC;DICOM;V2",
                                                  .reads = true,
                                                  .load = LoadDicom,
                                                  .probes = kProbes,
                                                  .frames = TPxFrameLoad::pages,
                                                  .readPage = ReadDicomFrame};
