// JPEG XL writing over libjxl: one frame, the code stream without a
// container, 8-bit or 16-bit samples as the bitmap holds them.
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codecs/common/InterleavedRows.h"
#include "codecs/common/RgbSource.h"
#include "codecs/jxl/Jxl.h"
#include "codecs/jxl/JxlLibrary.h"
#include "platform/QuietStderr.h"

namespace {

// Size of each buffer handed to JxlEncoderProcessOutput; a longer code stream takes several passes
// of Flush, each written to the stream before the next.
constexpr std::size_t kOutputBlock = 64 * 1024;
constexpr int kMinEffort = 1;
// Effort and distance from the parameters are clamped to these ranges before reaching the encoder,
// so an out-of-range setting is narrowed rather than refused.
constexpr int kMaxEffort = 9;
constexpr double kMinDistance = 0.1;
constexpr double kMaxDistance = 25;

// Lets unique_ptr release the encoder through libjxl's own destroy call.
struct EncoderDeleter {
  void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};

std::string EncoderErrorText(JxlEncoderError error) {
  switch (error) {
    case JXL_ENC_ERR_OOM:
      return "JPEG XL: not enough memory to encode the image";
    case JXL_ENC_ERR_BAD_INPUT:
      return "JPEG XL: the image cannot be encoded as it is";
    case JXL_ENC_ERR_NOT_SUPPORTED:
      return "JPEG XL: the library does not support this kind of image";
    default:
      return "JPEG XL: the image cannot be encoded";
  }
}

// Gray, colour and their 16-bit forms are written as they are; other
// formats as 8-bit colour.
bool WrittenAsItIs(TPxPixelFormat format) {
  return format == px8g || format == px16g || format == px24RGB || format == pxRGB48;
}

// Gray formats give one colour channel; the two 16-bit formats give two bytes and 16 significant
// bits per sample. For example pxRGB48 gives 3 colours, 2 bytes per sample and 16 bits.
TPxInterleavedLayout LayoutOf(const TPxBitmap& bitmap) {
  const TPxPixelFormat format = bitmap.PixelFormat();
  const bool gray = format == px8g || format == px16g;
  const bool words = format == px16g || format == pxRGB48;
  return {.width = bitmap.Width(),
          .height = bitmap.Height(),
          .colours = gray ? 1 : 3,
          .alpha = bitmap.HasAlphaChannel(),
          .bytesPerSample = words ? 2 : 1,
          .significantBits = words ? 16 : 8};
}

class JxlWriter {
 public:
  JxlWriter(TPxStream& stream, TPxIOParams& params, TPxIOProgress& progress)
      : stream_(stream), params_(params), progress_(progress) {}

  // The encoder is set up in the order libjxl needs: parallel runner, basic info and colour
  // encoding in Configure, then frame settings, the single frame, closing the input, and only then
  // draining output in Flush.
  void Write(TPxBitmap& bitmap) {
    TPxBitmap copy;
    const TPxBitmap& source =
        WrittenAsItIs(bitmap.PixelFormat()) ? bitmap : RgbSource(bitmap, copy);
    layout_ = LayoutOf(source);
    // The alpha flag comes from the original bitmap, which also supplies the alpha channel to
    // InterleaveRows, whether or not the converted copy holds one.
    layout_.alpha = bitmap.HasAlphaChannel();
    encoder_.reset(JxlEncoderCreate(nullptr));
    runner_ = MakeJxlRunner(nullptr);
    if (encoder_ == nullptr || runner_ == nullptr || !Configure())
      return progress_.Fail("JPEG XL: the library cannot start");
    JxlEncoderFrameSettings* frame = FrameSettings();
    if (frame == nullptr) return progress_.Fail("JPEG XL: the effort or distance setting is not valid");
    const std::vector<std::uint8_t> samples =
        InterleaveRows(source, layout_.alpha ? bitmap.AlphaChannel() : nullptr, layout_);
    // Samples are interleaved per pixel in little-endian order with no row alignment, matching the
    // 1- or 2-byte layout InterleaveRows built.
    const JxlPixelFormat format{static_cast<std::uint32_t>(layout_.Samples()),
                                layout_.bytesPerSample == 2 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                                JXL_LITTLE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(frame, &format, samples.data(), samples.size()) != JXL_ENC_SUCCESS)
      return Fail();
    // Without closing the input the encoder would keep expecting more frames, and Flush would not
    // see a final success.
    JxlEncoderCloseInput(encoder_.get());
    if (!Flush()) return;
    // The parameters report the written depth and sample count only once the whole code stream
    // reached the stream; every failure returns before these lines.
    params_.BitsPerSample = layout_.significantBits;
    params_.SamplesPerPixel = layout_.Samples();
  }

 private:
  bool Configure();
  JxlEncoderFrameSettings* FrameSettings();
  bool Flush();
  // Turns the encoder's last recorded error into the message given to progress.
  void Fail() { progress_.Fail(EncoderErrorText(JxlEncoderGetError(encoder_.get()))); }

  TPxStream& stream_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  // Declared before encoder_ so that it is destroyed after it, because the encoder holds a pointer
  // to this runner.
  JxlRunner runner_;
  std::unique_ptr<JxlEncoder, EncoderDeleter> encoder_;
  TPxInterleavedLayout layout_;
};

bool JxlWriter::Configure() {
  if (JxlEncoderSetParallelRunner(encoder_.get(), JxlThreadParallelRunner, runner_.get()) !=
      JXL_ENC_SUCCESS)
    return false;
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = static_cast<std::uint32_t>(layout_.width);
  info.ysize = static_cast<std::uint32_t>(layout_.height);
  info.bits_per_sample = static_cast<std::uint32_t>(layout_.significantBits);
  info.num_color_channels = static_cast<std::uint32_t>(layout_.colours);
  // Alpha uses the same bit depth as the colour samples and is counted as the one extra channel.
  info.alpha_bits = layout_.alpha ? info.bits_per_sample : 0;
  info.num_extra_channels = layout_.alpha ? 1 : 0;
  // Lossless coding keeps the samples as they are, not in the perceptual space.
  info.uses_original_profile = params_.JxlLossless ? JXL_TRUE : JXL_FALSE;
  if (JxlEncoderSetBasicInfo(encoder_.get(), &info) != JXL_ENC_SUCCESS) return false;
  JxlColorEncoding colour;
  // The second argument tells libjxl whether the sRGB description is for gray.
  JxlColorEncodingSetToSRGB(&colour, layout_.colours == 1 ? JXL_TRUE : JXL_FALSE);
  return JxlEncoderSetColorEncoding(encoder_.get(), &colour) == JXL_ENC_SUCCESS;
}

JxlEncoderFrameSettings* JxlWriter::FrameSettings() {
  // Effort is set in both modes; in lossless mode no distance is set, otherwise the clamped
  // distance is.
  JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(encoder_.get(), nullptr);
  if (frame == nullptr ||
      JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT,
                                       std::clamp(params_.JxlEffort, kMinEffort, kMaxEffort)) !=
          JXL_ENC_SUCCESS)
    return nullptr;
  const JxlEncoderStatus status =
      params_.JxlLossless
          ? JxlEncoderSetFrameLossless(frame, JXL_TRUE)
          : JxlEncoderSetFrameDistance(
                frame, static_cast<float>(std::clamp(params_.JxlDistance, kMinDistance, kMaxDistance)));
  return status == JXL_ENC_SUCCESS ? frame : nullptr;
}

// Takes the encoder's output block by block into the stream.
bool JxlWriter::Flush() {
  // Each pass hands the encoder the whole block and room shrinks by what it wrote, so produced is
  // the count to copy out. NEED_MORE_OUTPUT loops again reusing the block; SUCCESS ends after its
  // last bytes are written.
  std::vector<std::uint8_t> block(kOutputBlock);
  for (;;) {
    std::uint8_t* next = block.data();
    std::size_t room = block.size();
    const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder_.get(), &next, &room);
    const std::size_t produced = block.size() - room;
    if (status == JXL_ENC_ERROR) {
      Fail();
      return false;
    }
    if (produced > 0 && !stream_.Write(block.data(), produced)) {
      progress_.FailWrite(stream_);
      return false;
    }
    if (status == JXL_ENC_SUCCESS) return true;
  }
}

}  // namespace

void WriteJxlStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                    TPxIOProgress& progress) {
  // Declared before writer, so the quiet lasts through the whole write including the encoder's
  // destruction.
  const TPxQuietStderr quiet;  // the library prints why it fails there
  JxlWriter writer(stream, params, progress);
  try {
    writer.Write(bitmap);
  } catch (const std::bad_alloc&) {
    progress.Fail("JPEG XL: not enough memory to encode the image");
  }
}
