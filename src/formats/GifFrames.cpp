// The GIF frames of TImageMIO: each frame is read on its own and drawn over
// what the earlier frames left on a canvas, so that every entry shows the
// animation as a viewer does at that frame.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "codecs/common/RgbSource.h"
#include "codecs/gif/Gif.h"
#include "formats/FormatList.h"
#include "formats/ImageMIO.h"
#include "io/IOProgress.h"

namespace {

constexpr int kFirstDuration = 100;  // milliseconds, until a frame has a delay
constexpr int kDelayUnit = 10;       // milliseconds per unit of GifDelay
constexpr int kRestoreBackground = 2;
constexpr int kRestorePrevious = 3;
constexpr std::uint8_t kClear = 0;
constexpr int kRgbBytes = 3;

struct TFrameRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The part of the rectangle inside a width x height canvas.
TFrameRect Clip(TFrameRect r, int width, int height) {
  r.left = std::min(r.left, width);
  r.top = std::min(r.top, height);
  r.width = std::min(r.width, width - r.left);
  r.height = std::min(r.height, height - r.top);
  return r;
}

// One channel of a frame pixel over a canvas pixel by the frame's alpha.
std::uint8_t Over(int frame, int canvas, int alpha) {
  if (alpha == kMaskOpaque) return static_cast<std::uint8_t>(frame);
  return static_cast<std::uint8_t>(
      (frame * alpha + canvas * (kMaskOpaque - alpha) + kMaskOpaque / 2) / kMaskOpaque);
}

// Sets a rectangle of a px24RGB bitmap to one colour and of its alpha
// channel to one value.
void FillRect(TPxBitmap& bitmap, const TFrameRect& r, TPxRGB colour, std::uint8_t alpha) {
  TPxBitmap* alphaChannel = bitmap.AlphaChannel();
  for (int y = r.top; y < r.top + r.height; ++y) {
    std::uint8_t* row = bitmap.Scanline(y) + kRgbBytes * r.left;
    for (int x = 0; x < r.width; ++x) std::memcpy(row + kRgbBytes * x, &colour, kRgbBytes);
    if (alphaChannel != nullptr) std::memset(alphaChannel->Scanline(y) + r.left, alpha, r.width);
  }
}

// Pixels and alpha of a canvas rectangle, kept to be put back.
class TSavedArea {
 public:
  void Take(TPxBitmap& canvas, const TFrameRect& r) {
    rect_ = r;
    pixels_.clear();
    alpha_.clear();
    TPxBitmap* alpha = canvas.AlphaChannel();
    for (int y = r.top; y < r.top + r.height; ++y) {
      const std::uint8_t* row = canvas.Scanline(y) + kRgbBytes * r.left;
      pixels_.insert(pixels_.end(), row, row + kRgbBytes * r.width);
      const std::uint8_t* a = alpha->Scanline(y) + r.left;
      alpha_.insert(alpha_.end(), a, a + r.width);
    }
  }

  void PutBack(TPxBitmap& canvas) const {
    if (pixels_.empty()) return;
    TPxBitmap* alpha = canvas.AlphaChannel();
    const auto rowBytes = static_cast<std::size_t>(kRgbBytes * rect_.width);
    for (int y = 0; y < rect_.height; ++y) {
      std::memcpy(canvas.Scanline(rect_.top + y) + kRgbBytes * rect_.left,
                  pixels_.data() + y * rowBytes, rowBytes);
      std::memcpy(alpha->Scanline(rect_.top + y) + rect_.left,
                  alpha_.data() + static_cast<std::size_t>(y) * rect_.width, rect_.width);
    }
  }

 private:
  TFrameRect rect_;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint8_t> alpha_;
};

// The state of an animation: a px24RGB bitmap with an alpha channel, and the
// previous frame's rectangle and disposal.
class TGifCanvas {
 public:
  // Disposes of the previous frame, grows the canvas to width x height and
  // draws the frame at the record's position; the record then describes the
  // whole canvas. False when the canvas cannot be had.
  bool Draw(TPxBitmap& frame, TPxIOParams& record, int width, int height) {
    Dispose(record.GifBackground);
    if (!Fit(width, height, record.GifBackground)) return false;
    const TFrameRect rect = Clip({record.GifLeft, record.GifTop, frame.Width(), frame.Height()},
                                 canvas_.Width(), canvas_.Height());
    if (record.GifDisposal == kRestorePrevious) saved_.Take(canvas_, rect);
    Paint(frame, rect);
    previous_ = rect;
    previousDisposal_ = record.GifDisposal;
    record.GifDisposal = kRestoreBackground;
    record.GifLeft = 0;
    record.GifTop = 0;
    return true;
  }

  const TPxBitmap& Image() const { return canvas_; }

 private:
  void Dispose(TPxRGB background) {
    if (canvas_.IsEmpty()) return;
    if (previousDisposal_ == kRestoreBackground) FillRect(canvas_, previous_, background, kClear);
    if (previousDisposal_ == kRestorePrevious) saved_.PutBack(canvas_);
  }

  // A new canvas is the background, transparent; a grown one keeps its
  // content at the top left and is opaque background elsewhere.
  bool Fit(int width, int height, TPxRGB background) {
    if (canvas_.IsEmpty()) {
      if (!canvas_.Allocate(width, height, px24RGB) || canvas_.AlphaChannel() == nullptr) {
        return false;
      }
      FillRect(canvas_, {0, 0, width, height}, background, kClear);
      return true;
    }
    const int oldWidth = canvas_.Width();
    const int oldHeight = canvas_.Height();
    if (width <= oldWidth && height <= oldHeight) return true;
    width = std::max(width, oldWidth);
    height = std::max(height, oldHeight);
    canvas_.SetWidth(width);
    canvas_.SetHeight(height);
    if (canvas_.Width() != width || canvas_.Height() != height ||
        canvas_.AlphaChannel() == nullptr) {
      return false;
    }
    FillRect(canvas_, {oldWidth, 0, width - oldWidth, oldHeight}, background, kMaskOpaque);
    FillRect(canvas_, {0, oldHeight, width, height - oldHeight}, background, kMaskOpaque);
    return true;
  }

  // Blends the frame in by its alpha; the canvas alpha keeps the larger value.
  void Paint(TPxBitmap& frame, const TFrameRect& rect) {
    TPxBitmap copy;
    const TPxBitmap& rgb = RgbSource(frame, copy);
    TPxBitmap* frameAlpha = frame.HasAlphaChannel() ? frame.AlphaChannel() : nullptr;
    TPxBitmap* canvasAlpha = canvas_.AlphaChannel();
    for (int y = 0; y < rect.height; ++y) {
      const std::uint8_t* in = rgb.Scanline(y);
      const std::uint8_t* inAlpha = frameAlpha != nullptr ? frameAlpha->Scanline(y) : nullptr;
      std::uint8_t* out = canvas_.Scanline(rect.top + y) + kRgbBytes * rect.left;
      std::uint8_t* outAlpha = canvasAlpha->Scanline(rect.top + y) + rect.left;
      for (int x = 0; x < rect.width; ++x) {
        const int alpha = inAlpha != nullptr ? inAlpha[x] : kMaskOpaque;
        if (alpha == kClear) continue;
        for (int c = 0; c < kRgbBytes; ++c) {
          out[kRgbBytes * x + c] = Over(in[kRgbBytes * x + c], out[kRgbBytes * x + c], alpha);
        }
        outAlpha[x] = std::max<std::uint8_t>(outAlpha[x], static_cast<std::uint8_t>(alpha));
      }
    }
    canvasAlpha->SetAllMax(false);
  }

  TPxBitmap canvas_;
  TFrameRect previous_;
  int previousDisposal_ = 0;
  TSavedArea saved_;  // under a frame whose disposal restores the previous state
};

}  // namespace

void TImageMIO::LoadGifFile(const std::string& name) {
  LoadFramesFile(name, *DeclarationFor(ftGIF));
}

void TImageMIO::LoadGifStream(TPxStream& stream) {
  Begin();
  if (list_ == nullptr) return;
  const std::int64_t start = stream.Position();
  // The frames stored, together, may not hold more pixels than the data
  // could fill: a small file cannot make many copies of a large screen.
  const std::int64_t maxPixels = (stream.Size() - start) * kGifMaxPixelsPerDataByte;
  std::int64_t storedPixels = 0;
  int index = InsertionPoint();
  TGifCanvas canvas;
  // One pass finds every frame, so that reading frame n does not walk the
  // n frames before it again.
  TGifFrameIndex gif;
  const bool indexed = IndexGifStream(stream, gif);
  int duration = kFirstDuration;
  for (int frame = 0;; ++frame) {
    TPxIOParams& record = InsertFrame(stream, start, index, frame);
    TPxBitmap bitmap;
    std::unique_ptr<TPxMask> mask;
    TPxIOProgress progress(Aborting);
    int frames = 0;
    try {
      if (indexed) {
        ReadIndexedGifFrame(stream, gif, bitmap, mask, progress, record);
        frames = static_cast<int>(gif.frames.size());
      } else {
        ReadGifStream(stream, bitmap, frames, false, mask, false, progress, record);
      }
    } catch (...) {
      FinishWork();
      throw;
    }
    if (bitmap.IsEmpty()) progress.Fail("GIF: the frame has no pixels");
    const TPxPixelFormat format = bitmap.PixelFormat();
    const int width = std::max(record.GifScreenWidth, bitmap.Width());
    const int height = std::max(record.GifScreenHeight, bitmap.Height());
    SettleFrame(bitmap, mask.get(), record, index, ftGIF);
    const bool composite = frames > 1 && !Aborting;
    storedPixels += composite ? std::int64_t{width} * height
                              : std::int64_t{bitmap.Width()} * bitmap.Height();
    if (storedPixels > maxPixels) {
      progress.Fail("GIF: the frames hold more pixels than the file's data can fill");
    } else if (composite && !canvas.Draw(bitmap, record, width, height)) {
      progress.Fail("GIF: not enough memory for a " + std::to_string(width) + " x " +
                    std::to_string(height) + " animation");
    }
    if (Aborting) {
      frameReason_ = progress.Reason();
      FrameFailed("frame", frame, *DeclarationFor(ftGIF));
      list_->DeleteEntry(index);
      break;
    }
    if (composite) bitmap.Assign(canvas.Image());
    bitmap.SetPixelFormat(format);
    list_->SetEntryImage(index, bitmap);
    const TPxRGB background = record.GifBackground;
    list_->SetBackground(index, MakeColor(background.r, background.g, background.b));
    if (record.GifDelay >= 1) duration = record.GifDelay * kDelayUnit;
    list_->SetDuration(index, duration);
    ImageLoaded(index);
    Progress(frame * 100 / frames);
    ++index;
    if (frame + 1 >= frames) break;
  }
  FinishWork();
}
