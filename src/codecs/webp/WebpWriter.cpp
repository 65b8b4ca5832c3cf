// WebP writing over libwebp. Lossless files keep the colour under fully
// transparent pixels too (the library's "exact" mode), so that every pixel
// byte survives.
#include <webp/encode.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "codecs/common/InterleavedRows.h"
#include "codecs/common/RgbSource.h"
#include "codecs/webp/Webp.h"

namespace {

// The library's own limit on width and height; checking it first gives a message about size before
// any pixels are interleaved or handed to the library.
constexpr int kMaxDimension = WEBP_MAX_DIMENSION;
// Upper bounds for the clamps in Configure: a method outside 0..6 or a quality outside 0..100 is
// pulled into range rather than left for WebPValidateConfig to reject.
constexpr int kMaxMethod = 6;
constexpr float kMaxQuality = 100;

// Maps a library error to a message. The two memory errors share one text, and so do the two
// partition overflows; any other code gets the generic text.
std::string EncodingErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return "WebP: not enough memory to encode the image";
    case VP8_ENC_ERROR_INVALID_CONFIGURATION:
      return "WebP: the quality or method setting is not valid";
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return "WebP: the image size cannot be stored";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
      return "WebP: the image is too large for lossy coding at this quality";
    case VP8_ENC_ERROR_FILE_TOO_BIG:
      return "WebP: the file would be larger than 4 GiB";
    default:
      return "WebP: the image cannot be encoded";
  }
}

struct WriterContext {
  TPxStream* stream;
  TPxIOProgress* progress;
};

// Writer callback that WebPEncode calls with each chunk of encoded bytes; returning 0 makes the
// encode stop and return false. The abort check comes before the write, so no further bytes reach
// the stream once aborting. A failed Write is reported through the progress object before
// returning 0.
int WriteToStream(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
  auto* context = static_cast<WriterContext*>(picture->custom_ptr);
  if (context->progress->IsAborting()) return 0;
  if (context->stream->Write(data, size)) return 1;
  context->progress->FailWrite(*context->stream);
  return 0;
}

// Forwards the library's percentage and returns 0 while aborting, which makes WebPEncode stop and
// return false.
int ReportProgress(int percent, const WebPPicture* picture) {
  auto* context = static_cast<WriterContext*>(picture->custom_ptr);
  context->progress->Report(percent);
  return context->progress->IsAborting() ? 0 : 1;
}

// Picture and configuration, freed together.
class WebpEncoding {
 public:
  // The && skips WebPConfigInit when the picture fails to initialise. ready_ keeps the combined
  // result, and Configure returns false without it, so a failed init is reported as an invalid
  // setting.
  WebpEncoding() { ready_ = WebPPictureInit(&picture_) && WebPConfigInit(&config_); }
  ~WebpEncoding() { WebPPictureFree(&picture_); }
  WebpEncoding(const WebpEncoding&) = delete;
  WebpEncoding& operator=(const WebpEncoding&) = delete;

  bool Configure(const TPxIOParams& params) {
    if (!ready_) return false;
    // Example: a quality of 150 becomes 100, and -5 becomes 0.
    const float quality = std::clamp(static_cast<float>(params.WebpQuality), 0.0f, kMaxQuality);
    config_.quality = quality;
    config_.method = std::clamp(params.WebpMethod, 0, kMaxMethod);
    config_.lossless = params.WebpLossless ? 1 : 0;
    // exact is switched on only together with lossless, so lossy files do not keep the colour
    // under transparent pixels.
    config_.exact = params.WebpLossless ? 1 : 0;
    return WebPValidateConfig(&config_) != 0;
  }

  bool Import(const TPxInterleavedLayout& layout, std::vector<std::uint8_t>& samples) {
    // use_argb follows lossless, so the import below stores ARGB for lossless coding and YUV for
    // lossy coding.
    picture_.use_argb = config_.lossless;
    picture_.width = layout.width;
    picture_.height = layout.height;
    // The row stride in bytes comes from the same layout that InterleaveRows used. The samples are
    // in BGR or BGRA order because EncodeWebp sets bgr.
    const int stride = static_cast<int>(layout.RowBytes());
    // The import copies the samples into buffers owned by the picture, which is why EncodeWebp can
    // release its vector before encoding. It returns false when the picture's buffers cannot be
    // had.
    return layout.alpha ? WebPPictureImportBGRA(&picture_, samples.data(), stride) != 0
                        : WebPPictureImportBGR(&picture_, samples.data(), stride) != 0;
  }

  // False with the library's error when encoding fails.
  bool Encode(WriterContext& context) {
    // custom_ptr must point to a context that lives for the whole WebPEncode call; both callbacks
    // cast it back to WriterContext.
    picture_.writer = WriteToStream;
    picture_.progress_hook = ReportProgress;
    picture_.custom_ptr = &context;
    return WebPEncode(&config_, &picture_) != 0;
  }
  // Meaningful only after Encode has returned false; the library sets it in the picture.
  WebPEncodingError Error() const { return picture_.error_code; }

 private:
  bool ready_ = false;
  WebPConfig config_{};
  WebPPicture picture_{};
};

// Steps in order: size check, configuration, interleaving, import, release of the samples, then
// encode. Each failure returns through progress.Fail, and params receives the written sample
// layout only after a successful encode.
void EncodeWebp(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                TPxIOProgress& progress) {
  if (bitmap.Width() > kMaxDimension || bitmap.Height() > kMaxDimension) {
    return progress.Fail("WebP: images wider or higher than " + std::to_string(kMaxDimension) +
                         " pixels cannot be stored");
  }
  WebpEncoding encoding;
  if (!encoding.Configure(params)) return progress.Fail("WebP: the quality or method setting is not valid");
  TPxBitmap copy;
  const TPxInterleavedLayout layout{.width = bitmap.Width(),
                                    .height = bitmap.Height(),
                                    .alpha = bitmap.HasAlphaChannel(),
                                    .bgr = true};
  // The alpha plane is passed only when the layout includes alpha, so InterleaveRows writes three
  // samples per pixel otherwise.
  TPxBitmap* alpha = layout.alpha ? bitmap.AlphaChannel() : nullptr;
  std::vector<std::uint8_t> samples = InterleaveRows(RgbSource(bitmap, copy), alpha, layout);
  if (!encoding.Import(layout, samples)) return progress.Fail("WebP: not enough memory for the picture");
  // Frees the interleaved copy before encoding, since the picture now holds its own, which lowers
  // peak memory.
  samples = {};
  WriterContext context{&stream, &progress};
  if (!encoding.Encode(context)) return progress.Fail(EncodingErrorText(encoding.Error()));
  // Tells the caller what was written: 8 bits per sample and three or four samples per pixel.
  params.BitsPerSample = 8;
  params.SamplesPerPixel = layout.Samples();
}

}  // namespace

void WriteWebpStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                     TPxIOProgress& progress) {
  // Turns a std::bad_alloc from any step into a progress failure; other exceptions propagate to
  // the caller.
  try {
    EncodeWebp(stream, bitmap, params, progress);
  } catch (const std::bad_alloc&) {
    progress.Fail("WebP: not enough memory to encode the image");
  }
}
