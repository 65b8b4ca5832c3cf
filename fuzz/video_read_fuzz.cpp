// Input: a video file, every frame read within a small budget; odd sizes
// stop after the first frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/video/Video.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

// Frame sink that passes each frame's bitmap to TouchEveryRow. TakeFrame returns !once_, so with
// once_ set the first frame answers false, which is how odd-sized inputs stop after one frame.
class TTouchingSink : public TPxFrameSink {
 public:
  explicit TTouchingSink(bool once) : once_(once) {}
  bool TakeFrame(TPxCodecCall& call, int) override {
    TouchEveryRow(call.bitmap);
    return !once_;
  }
  // The int argument is ignored, so nothing is checked here.
  void FramesLeftOut(int) override {}

 private:
  bool once_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  // Small caps that keep each input's work within budget: at most 8 frames and 16 megabytes.
  params.AviMaxFrames = 8;
  params.AviMaxMegabytes = 16;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TColor background = 0;
  // Bundles stream, bitmap, params, progress and background for the reader; the last two members
  // are left as 0 and nullptr.
  TPxCodecCall call{stream, bitmap, params, progress, background, 0, nullptr};
  TTouchingSink sink((size & 1) != 0);
  ReadVideoStream(call, sink);
  return 0;
}
