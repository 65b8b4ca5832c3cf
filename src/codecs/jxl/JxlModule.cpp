// The JPEG XL codec's entries in its module.
#include "codecs/jxl/Jxl.h"
#include "io/CodecModule.h"

namespace {

void Load(TPxCodecCall& call) {
  ReadJxlStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

void Save(TPxCodecCall& call) {
  WriteJxlStream(call.stream, call.bitmap, call.params, call.progress);
}

}  // namespace

extern "C" const TPxCodecEntries veilpix_jxl_codec = {.load = Load, .save = Save};
