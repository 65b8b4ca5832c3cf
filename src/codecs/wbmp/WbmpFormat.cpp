// The wireless bitmap format: registry facts and codec entries. It has no
// signature to probe: files are recognised by their extension.
#include "bitmap/Bitmap.h"
#include "codecs/wbmp/Wbmp.h"
#include "io/FormatDeclaration.h"

namespace {

void LoadWbmp(TPxCodecCall& call) {
  ReadWbmpStream(call.stream, call.bitmap, call.params, call.progress, call.sizeLimit);
}

void SaveWbmp(TPxCodecCall& call) {
  WriteWbmpStream(call.stream, call.bitmap, call.params, call.progress);
}

}  // namespace

extern const TPxFormatDeclaration kWirelessBitmapFormat = {
    .id = ftWBMP,
    .fullName = "Wireless Bitmap",
    .extensions = "WBMP",
    .reads = true,
    .writes = true,
    .load = LoadWbmp,
    .save = SaveWbmp,
};
