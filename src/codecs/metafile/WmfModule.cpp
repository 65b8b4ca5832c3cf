// The Windows Metafile codec's entries in its module.
#include "codecs/metafile/Metafile.h"
#include "io/CodecModule.h"

namespace {

void Load(TPxCodecCall& call) {
  ReadWmfStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

}  // namespace

extern "C" const TPxCodecEntries veilpix_wmf_codec = {.load = Load};
