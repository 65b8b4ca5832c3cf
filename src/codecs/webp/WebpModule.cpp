// The WebP codec's entries in its module.
#include "codecs/webp/Webp.h"
#include "io/CodecModule.h"

namespace {

void Load(TPxCodecCall& call) {
  ReadWebpStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

void Save(TPxCodecCall& call) {
  WriteWebpStream(call.stream, call.bitmap, call.params, call.progress);
}

}  // namespace

extern "C" const TPxCodecEntries veilpix_webp_codec = {.load = Load, .save = Save};
