// The HEIF codec's entries in its module.
#include "codecs/heif/Heif.h"
#include "io/CodecModule.h"

namespace {

void Load(TPxCodecCall& call) {
  ReadHeifStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

}  // namespace

extern "C" const TPxCodecEntries veilpix_heif_codec = {.load = Load};
