// The JPEG 2000 codecs' entries in their module: the JP2 file and the bare
// code stream.
#include "codecs/jpeg2000/Jpeg2000.h"
#include "io/CodecModule.h"

namespace {

template <TPxJpeg2000Kind kind>
void Load(TPxCodecCall& call) {
  ReadJpeg2000Stream(call.stream, call.bitmap, call.params, kind, call.sizeLimit, call.progress);
}

template <TPxJpeg2000Kind kind>
void Save(TPxCodecCall& call) {
  WriteJpeg2000Stream(call.stream, call.bitmap, call.params, kind, call.progress);
}

}  // namespace

extern "C" const TPxCodecEntries veilpix_jp2_codec = {.load = Load<TPxJpeg2000Kind::file>,
                                                      .save = Save<TPxJpeg2000Kind::file>};
extern "C" const TPxCodecEntries veilpix_j2k_codec = {.load = Load<TPxJpeg2000Kind::codeStream>,
                                                      .save = Save<TPxJpeg2000Kind::codeStream>};
