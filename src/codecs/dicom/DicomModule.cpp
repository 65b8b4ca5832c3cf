// The DICOM codec's entries in its module.
#include "codecs/dicom/Dicom.h"
#include "io/CodecModule.h"

namespace {

int ReadFrame(TPxCodecCall& call) {
  return ReadDicomStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

void Load(TPxCodecCall& call) { ReadFrame(call); }

}  // namespace

extern "C" const TPxCodecEntries veilpix_dicom_codec = {.load = Load, .readPage = ReadFrame};
