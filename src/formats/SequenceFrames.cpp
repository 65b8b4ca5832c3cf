// The video frames of TImageMIO: the reader decodes the file once and hands
// over each frame as it comes, so frame n does not cost the n frames before it.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "bitmap/Bitmap.h"
#include "formats/FormatList.h"
#include "formats/ImageMIO.h"
#include "io/IOProgress.h"

namespace {

// Stores each frame as the next image of the list, with its own record.
class TListFrameSink : public TPxFrameSink {
 public:
  using Settle = std::function<void(TPxBitmap&, TPxIOParams&, int)>;
  using Loaded = std::function<void(int)>;

  TListFrameSink(TImageList& list, TImageMIO& mio, int first, Settle settle, Loaded loaded)
      : list_(list),
        mio_(mio),
        next_(first),
        settle_(std::move(settle)),
        loaded_(std::move(loaded)) {}

  bool TakeFrame(TPxCodecCall& call, int durationMs) override {
    const int index = list_.InsertEntry(next_);
    TPxIOParams& record = *mio_.ParamsAt(index);
    record.Assign(call.params);
    settle_(call.bitmap, record, index);
    // The entry takes the frame's rows; the reader decodes the next frame
    // into fresh ones.
    auto image = std::make_unique<TPxBitmap>();
    image->TakeContentOf(call.bitmap);
    list_.SetEntryImage(index, std::move(image));
    list_.SetDuration(index, durationMs);
    loaded_(index);
    ++next_;
    ++taken_;
    return true;
  }

  void FramesLeftOut(int count) override { leftOut_ = count; }

  int Taken() const { return taken_; }
  int LeftOut() const { return leftOut_; }

 private:
  TImageList& list_;
  TImageMIO& mio_;
  int next_;
  Settle settle_;
  Loaded loaded_;
  int taken_ = 0;
  int leftOut_ = 0;
};

}  // namespace

void TImageMIO::LoadSequenceStream(TPxStream& stream, const TPxFormatDeclaration& format) {
  Begin();
  if (list_ == nullptr) return;
  TPxIOParams scratch;
  scratch.AssignCompressionInfo(frameSettings_);
  scratch.NativePixelFormat = NativePixelFormat;
  scratch.SetImageIndex(0);
  TPxBitmap bitmap;
  TPxIOProgress progress(Aborting);
  progress.Handler = OnProgress;
  progress.Sender = this;
  TColor background = 0;
  TPxCodecCall call{stream, bitmap, scratch, progress, background, 0, nullptr};
  TListFrameSink sink(
      *list_, *this, InsertionPoint(),
      [this, &format](TPxBitmap& frame, TPxIOParams& record, int index) {
        SettleFrame(frame, nullptr, record, index, format.id);
      },
      [this](int index) { ImageLoaded(index); });
  try {
    format.readFrames(call, sink);
  } catch (...) {
    FinishWork();
    throw;
  }
  if (Aborting) {
    frameReason_ = progress.Reason();
    FrameFailed("frame", sink.Taken(), format);
  } else if (sink.LeftOut() > 0) {
    const std::string source = currentFileName_.empty() ? "the stream" : currentFileName_;
    lastNotice_ = source + ": " + std::to_string(sink.LeftOut()) +
                  " frames past the frame budget (AviMaxFrames, AviMaxMegabytes) were not loaded";
  }
  FinishWork();
}
