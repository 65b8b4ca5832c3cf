// WebP reading over libwebp: the file is decoded from memory, its first
// frame when it is animated.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codecs/common/CompressedInput.h"
#include "codecs/common/InterleavedRows.h"
#include "codecs/webp/Webp.h"
#include "io/ColorManagement.h"

namespace {

constexpr char kFormat[] = "WebP";
constexpr int kLosslessBitstream = 2;  // WebPBitstreamFeatures::format

// Any status other than the three named is reported as damage.
std::string StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "WebP: not enough memory";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "WebP: the file uses a feature the library does not support";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "WebP: the file ends early";
    default:
      return "WebP: the file is damaged";
  }
}

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Read fills data_ with the whole compressed file and sets layout_ from the bitstream's features.
// It then reads the metadata and decodes either the still image or the animation's first frame,
// and every step works from data_ and layout_.
class WebpReader {
 public:
  WebpReader(TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress)
      : bitmap_(bitmap), params_(params), progress_(progress) {}

  void Read(TPxStream& stream, std::int64_t sizeLimit) {
    if (!ReadCompressedImage(stream, sizeLimit, data_, progress_, kFormat)) return;
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(data_.bytes.get(), data_.length, &features);
    if (status != VP8_STATUS_OK) return progress_.Fail(StatusText(status));
    layout_ = {.width = features.width,
               .height = features.height,
               .alpha = features.has_alpha != 0,
               .bgr = true};
    // The decoded size is checked, at 4 bytes a pixel, before any decoding.
    if (!CheckDecodedSize(layout_.width, layout_.height, 4, data_.length, progress_, kFormat))
      return;
    ReadMetadata();
    // WebpLossless reports whether the file's bitstream is the lossless kind.
    params_.WebpLossless = features.format == kLosslessBitstream;
    if (features.has_animation != 0) {
      DecodeFirstFrame();
    } else {
      DecodeStill();
    }
    // The input profile is applied only once the pixels are stored without failure.
    if (!progress_.IsAborting()) ApplyInputIccProfile(bitmap_, params_);
  }

 private:
  void ReadMetadata();
  void FillParams(int frames);
  bool Allocate();
  void DecodeStill();
  bool Decode(WebPDecoderConfig& config, std::uint8_t* out, std::size_t stride, std::size_t size);
  void DecodeFirstFrame();

  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  TPxStreamBlock data_;
  TPxInterleavedLayout layout_;
};

void WebpReader::ReadMetadata() {
  const WebPData whole{data_.bytes.get(), data_.length};
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&whole));
  int frames = 1;
  // Cleared first so a profile from an earlier image is not kept when this file has none. If the
  // file cannot be demuxed, the frame count stays 1.
  params_.InputIccProfile.Clear();
  if (demux != nullptr) {
    frames = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
    WebPChunkIterator chunk{};
    if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
      // The chunk's bytes belong to the demuxer, so they are copied before the iterator is
      // released and the demuxer deleted.
      params_.InputIccProfile.Data.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
      WebPDemuxReleaseChunkIterator(&chunk);
    }
  }
  FillParams(frames);
}

// DecodeFirstFrame calls this again with the canvas layout, and those values replace these.
void WebpReader::FillParams(int frames) {
  params_.Width = params_.StoredWidth = layout_.width;
  params_.Height = params_.StoredHeight = layout_.height;
  params_.BitsPerSample = 8;
  params_.SamplesPerPixel = layout_.Samples();
  params_.SetImageCount(frames);
}

bool WebpReader::Allocate() {
  if (AllocateFor(layout_, bitmap_)) return true;
  progress_.FailAllocation(kFormat, layout_.width, layout_.height);
  return false;
}

// Colour without alpha goes straight into the bitmap's rows when they are
// one block (the library writes them flipped, bottom row first); anything
// else through a buffer the rows are copied from.
void WebpReader::DecodeStill() {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return progress_.Fail("WebP: the library cannot start");
  config.options.use_threads = 1;
  if (!Allocate()) return;
  // Images with alpha always go through the buffer; a null block means the rows are not one block.
  std::uint8_t* block = layout_.alpha ? nullptr : bitmap_.BottomUpRows();
  if (block != nullptr) {
    config.options.flip = 1;
    const auto stride = static_cast<std::size_t>(bitmap_.RowLength());
    progress_.StartRows(layout_.height);
    // The decode is a single call, so progress jumps from the start to every row at once.
    if (Decode(config, block, stride, stride * static_cast<std::size_t>(layout_.height)))
      progress_.RowDone(layout_.height);
    return;
  }
  std::vector<std::uint8_t> pixels;
  try {
    // A failed buffer allocation is reported like a failed bitmap allocation.
    pixels.resize(layout_.RowBytes() * static_cast<std::size_t>(layout_.height));
  } catch (const std::bad_alloc&) {
    return progress_.FailAllocation(kFormat, layout_.width, layout_.height);
  }
  if (Decode(config, pixels.data(), layout_.RowBytes(), pixels.size()))
    StoreInterleavedRows(pixels.data(), layout_.RowBytes(), layout_, bitmap_, progress_);
}

bool WebpReader::Decode(WebPDecoderConfig& config, std::uint8_t* out, std::size_t stride,
                        std::size_t size) {
  // The library writes into `out` at the given stride and size. With external memory, freeing the
  // decode buffer afterwards leaves `out` to its owner.
  config.output.colorspace = layout_.alpha ? MODE_BGRA : MODE_BGR;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out;
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = size;
  const VP8StatusCode status = WebPDecode(data_.bytes.get(), data_.length, &config);
  WebPFreeDecBuffer(&config.output);
  if (status == VP8_STATUS_OK) return true;
  progress_.Fail(StatusText(status));
  return false;
}

// The animation's canvas after its first frame.
void WebpReader::DecodeFirstFrame() {
  // The animation decoder gives a BGRA canvas that it owns itself. Its rows are therefore copied
  // into the bitmap before the decoder is deleted at the end of this method. The layout is
  // replaced by the canvas size, with alpha.
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options))
    return progress_.Fail("WebP: the library cannot start");
  options.color_mode = MODE_BGRA;
  const WebPData whole{data_.bytes.get(), data_.length};
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(
      WebPAnimDecoderNew(&whole, &options));
  WebPAnimInfo info{};
  if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder.get(), &info))
    return progress_.Fail("WebP: the animation is damaged");
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
    return progress_.Fail("WebP: the first frame of the animation is damaged");
  layout_ = {.width = static_cast<int>(info.canvas_width),
             .height = static_cast<int>(info.canvas_height),
             .alpha = true,
             .bgr = true};
  // The animation's frame count replaces the one ReadMetadata set.
  FillParams(static_cast<int>(info.frame_count));
  if (!Allocate()) return;
  StoreInterleavedRows(canvas, layout_.RowBytes(), layout_, bitmap_, progress_);
}

}  // namespace

// Each call uses a fresh reader, so nothing is kept between images.
void ReadWebpStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                    std::int64_t sizeLimit, TPxIOProgress& progress) {
  WebpReader reader(bitmap, params, progress);
  reader.Read(stream, sizeLimit);
}
