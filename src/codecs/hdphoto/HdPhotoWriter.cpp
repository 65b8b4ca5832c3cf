// HD Photo writing over jxrlib: the bitmap is gathered into one buffer in
// a pixel format the library encodes, then written in one call.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/common/RgbSource.h"
#include "codecs/hdphoto/HdPhoto.h"
// Last: see the header.
#include "codecs/hdphoto/HdPhotoLibrary.h"

namespace {

// Quantization indices passed to the encoder run from 1 to 255; 1 is also the fixed index for
// alpha.
constexpr int kLosslessQuantization = 1;
constexpr int kMaxQuantization = 255;
constexpr int kPlanarAlpha = 2;
// 255 × 257 = 65,535, so full alpha stays full in 16-bit form.
constexpr int kAlphaWordScale = 257;  // 8-bit alpha beside 16-bit colour

// The library's pixel format for a source bitmap, and its pixel size.
struct TargetLayout {
  const PKPixelFormatGUID* format;
  int bytes;
  int colours;
  int precision;
  bool alpha;
};

// Any format other than the gray and 48-bit ones is encoded as 8-bit BGR, or BGRA with alpha. Gray
// formats never carry alpha here; px24RGB with alpha gives 4 bytes per pixel.
TargetLayout LayoutOf(TPxPixelFormat source, bool alpha) {
  switch (source) {
    case px8g:
      return {&GUID_PKPixelFormat8bppGray, 1, 1, 8, false};
    case px16g:
      return {&GUID_PKPixelFormat16bppGray, 2, 1, 16, false};
    case pxRGB48:
      return alpha ? TargetLayout{&GUID_PKPixelFormat64bppRGBA, 8, 3, 16, true}
                   : TargetLayout{&GUID_PKPixelFormat48bppRGB, 6, 3, 16, false};
    default:
      return alpha ? TargetLayout{&GUID_PKPixelFormat32bppBGRA, 4, 3, 8, true}
                   : TargetLayout{&GUID_PKPixelFormat24bppBGR, 3, 3, 8, false};
  }
}

struct EncoderRelease {
  void operator()(PKImageEncode* encoder) const { encoder->Release(&encoder); }
};

class HdPhotoWriter {
 public:
  HdPhotoWriter(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress)
      : stream_(stream), bitmap_(bitmap), params_(params), progress_(progress) {}

  void Write() {
    const TPxBitmap& source = Source();
    // Gray formats carry no alpha in the library's pixel formats.
    const bool gray = source.PixelFormat() == px8g || source.PixelFormat() == px16g;
    // A gray bitmap with alpha goes through RgbSource so that its alpha can be encoded beside
    // colour.
    const TPxBitmap& picture = gray && bitmap_.HasAlphaChannel() ? RgbSource(bitmap_, copy_) : source;
    // Whether to encode alpha is decided by the original bitmap, which is also where Gather reads
    // the alpha from.
    const TargetLayout layout = LayoutOf(picture.PixelFormat(), bitmap_.HasAlphaChannel());
    if (!Gather(picture, layout)) return;
    if (!Encode(picture, layout)) return;
    // Params describe the written image only after a successful encode.
    params_.BitsPerSample = layout.precision;
    params_.SamplesPerPixel = layout.colours + (layout.alpha ? 1 : 0);
  }

 private:
  // Gray and 48-bit colour bitmaps are encoded as they are. Other formats are converted by
  // RgbSource into copy_, which keeps the result alive for the whole write.
  const TPxBitmap& Source() {
    const TPxPixelFormat format = bitmap_.PixelFormat();
    if (format == px8g || format == px16g || format == pxRGB48) return bitmap_;
    return RgbSource(bitmap_, copy_);
  }
  bool Gather(const TPxBitmap& picture, const TargetLayout& layout);
  bool Encode(const TPxBitmap& picture, const TargetLayout& layout);
  void Fail(ERR error) { progress_.Fail(HdPhotoReason(error)); }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  TPxBitmap copy_;
  std::vector<std::uint8_t> pixels_;
  std::size_t stride_ = 0;
};

// Packs the rows into pixels_ with no padding. Without alpha, each row is copied whole, so the
// picture's rows must already hold the target layout's bytes. With alpha, each pixel gets its
// colour bytes and then its alpha. For 48-bit colour that is 6 colour bytes and then a × 257 as a
// 16-bit word, 8 bytes per pixel.
bool HdPhotoWriter::Gather(const TPxBitmap& picture, const TargetLayout& layout) {
  const int width = picture.Width();
  const int height = picture.Height();
  stride_ = static_cast<std::size_t>(width) * layout.bytes;
  pixels_.resize(stride_ * static_cast<std::size_t>(height));
  // Three colours at 16 bits give 3 × 16 / 8 = 6 bytes; at 8 bits they give 3.
  const std::size_t colourBytes = static_cast<std::size_t>(layout.colours) * layout.precision / 8;
  TPxBitmap* alpha = layout.alpha ? bitmap_.AlphaChannel() : nullptr;
  progress_.StartRows(height);
  for (int y = 0; y < height && !progress_.IsAborting(); ++y) {
    const std::uint8_t* row = picture.Scanline(y);
    std::uint8_t* out = pixels_.data() + stride_ * y;
    if (alpha == nullptr) {
      std::memcpy(out, row, stride_);
    } else {
      const std::uint8_t* a = alpha->Scanline(y);
      for (int x = 0; x < width; ++x, row += colourBytes, out += layout.bytes) {
        std::memcpy(out, row, colourBytes);
        if (layout.precision == 8) {
          out[colourBytes] = a[x];
        } else {
          const std::uint16_t word = static_cast<std::uint16_t>(a[x] * kAlphaWordScale);
          std::memcpy(out + colourBytes, &word, sizeof word);
        }
      }
    }
    progress_.RowDone(y + 1);
  }
  // An abort leaves the buffer partly filled and skips encoding.
  return !progress_.IsAborting();
}

// place is declared before the encoder, so the encoder is released first when the function returns
// and its callbacks never see a destroyed HdPhotoStream.
bool HdPhotoWriter::Encode(const TPxBitmap& picture, const TargetLayout& layout) {
  HdPhotoStream place;
  OpenHdPhotoOutput(place, stream_);
  PKImageEncode* raw = nullptr;
  ERR error = PKImageEncode_Create_WMP(&raw);
  if (error < 0 || raw == nullptr) {
    Fail(error);
    return false;
  }
  std::unique_ptr<PKImageEncode, EncoderRelease> encoder(raw);
  CWMIStrCodecParam settings;
  // Zeroed first, so every field not set below is 0.
  std::memset(&settings, 0, sizeof settings);
  settings.bVerbose = FALSE;
  settings.cfColorFormat = layout.colours == 1 ? Y_ONLY : YUV_444;
  settings.bdBitDepth = BD_LONG;
  settings.bfBitstreamFormat = FREQUENCY;
  settings.bProgressiveMode = TRUE;
  settings.olOverlap = OL_ONE;
  settings.sbSubband = SB_ALL;
  settings.uAlphaMode = layout.alpha ? kPlanarAlpha : 0;
  // Clamped to 1..255, so 0 or a negative setting becomes 1 and 300 becomes 255.
  settings.uiDefaultQPIndex = static_cast<U8>(
      std::clamp(static_cast<int>(params_.HdpQuantization), kLosslessQuantization, kMaxQuantization));
  settings.uiDefaultQPIndexAlpha = kLosslessQuantization;
  error = raw->Initialize(raw, &place.library, &settings, sizeof settings);
  if (error >= 0) error = raw->SetPixelFormat(raw, *layout.format);
  if (error >= 0) error = raw->SetSize(raw, picture.Width(), picture.Height());
  // A DPI below 1 is written as 1.
  if (error >= 0)
    error = raw->SetResolution(raw, static_cast<Float>(std::max(params_.DpiX, 1)),
                               static_cast<Float>(std::max(params_.DpiY, 1)));
  if (error >= 0)
    error = raw->WritePixels(raw, static_cast<U32>(picture.Height()), pixels_.data(),
                             static_cast<U32>(stride_));
  // A failed stream write is reported as a write failure even if the library returned success, and
  // it takes precedence over the library's own code.
  if (place.writeFailed) {
    progress_.FailWrite(stream_);
    return false;
  }
  if (error < 0) Fail(error);
  return error >= 0;
}

}  // namespace

void WriteHdPhotoStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                        TPxIOProgress& progress) {
  HdPhotoWriter(stream, bitmap, params, progress).Write();
}
