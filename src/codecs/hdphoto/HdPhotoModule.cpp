// The HD Photo codec's entries in its module.
#include "codecs/hdphoto/HdPhoto.h"
#include "io/CodecModule.h"

namespace {

void Load(TPxCodecCall& call) {
  ReadHdPhotoStream(call.stream, call.bitmap, call.params, call.sizeLimit, call.progress);
}

void Save(TPxCodecCall& call) {
  WriteHdPhotoStream(call.stream, call.bitmap, call.params, call.progress);
}

}  // namespace

extern "C" const TPxCodecEntries veilpix_hdphoto_codec = {.load = Load, .save = Save};
