// The camera RAW codec's entries in its module.
#include "codecs/raw/CameraRaw.h"
#include "io/CodecModule.h"

namespace {

void Load(TPxCodecCall& call) {
  ReadCameraRawStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

}  // namespace

extern "C" const TPxCodecEntries veilpix_raw_codec = {.load = Load};
