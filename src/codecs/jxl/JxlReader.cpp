// JPEG XL reading over libjxl, from memory; the library turns the image
// upright itself.
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codecs/common/CompressedInput.h"
#include "codecs/common/InterleavedRows.h"
#include "codecs/jxl/Jxl.h"
#include "codecs/jxl/JxlLibrary.h"
#include "io/ColorManagement.h"
#include "platform/QuietStderr.h"

namespace {

constexpr char kFormat[] = "JPEG XL";
constexpr int kByteBits = 8;
constexpr int kWordBits = 16;
// The library's own planes are floats per channel, several of them.
constexpr std::size_t kLibraryBytesPerPixel = 48;
// 256 MiB for the library before the picture's size is known; this is also the cap on an ICC
// profile's size.
constexpr std::size_t kLibraryBaseBytes = std::size_t{256} << 20;

// Plain sRGB, gray or colour, needs no profile, so TakeProfile stores none for it.
bool IsSrgb(const JxlColorEncoding& encoding) {
  return encoding.white_point == JXL_WHITE_POINT_D65 &&
         encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB &&
         (encoding.color_space == JXL_COLOR_SPACE_GRAY ||
          (encoding.color_space == JXL_COLOR_SPACE_RGB &&
           encoding.primaries == JXL_PRIMARIES_SRGB));
}

struct DecoderDeleter {
  void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

class JxlReader {
 public:
  JxlReader(TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress)
      : bitmap_(bitmap), params_(params), progress_(progress) {}

  void Read(TPxStream& stream, std::int64_t sizeLimit) {
    // The whole file is read into memory first. The input is then closed, so a request for more
    // input means the file is truncated.
    if (!ReadCompressedImage(stream, sizeLimit, data_, progress_, kFormat)) return;
    // Raised for the picture once its size is known and accepted.
    budget_ = std::make_unique<JxlMemoryBudget>(kLibraryBaseBytes);
    // The decoder and runner both allocate through the budget, so the budget is made first.
    decoder_.reset(JxlDecoderCreate(budget_->Manager()));
    runner_ = MakeJxlRunner(budget_->Manager());
    if (decoder_ == nullptr || runner_ == nullptr ||
        JxlDecoderSetParallelRunner(decoder_.get(), JxlThreadParallelRunner, runner_.get()) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSubscribeEvents(decoder_.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                                      JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder_.get(), data_.bytes.get(), data_.length) != JXL_DEC_SUCCESS)
      return progress_.Fail("JPEG XL: the library cannot start");
    JxlDecoderCloseInput(decoder_.get());
    params_.InputIccProfile.Clear();
    Run();
    if (progress_.IsAborting()) return;
    // A gray image read without NativePixelFormat is turned into 24-bit colour after decoding.
    if (layout_.colours == 1 && !params_.NativePixelFormat) bitmap_.SetPixelFormat(px24RGB);
    ApplyInputIccProfile(bitmap_, params_);
  }

 private:
  void Run();
  bool TakeBasicInfo();
  void TakeProfile();
  bool SetOutput();
  void FailDecoding();

  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  TPxStreamBlock data_;
  std::unique_ptr<JxlMemoryBudget> budget_;  // outlives the decoder and runner
  // Declared before decoder_, so the decoder is destroyed first and the runner after it.
  JxlRunner runner_;
  std::unique_ptr<JxlDecoder, DecoderDeleter> decoder_;
  TPxInterleavedLayout layout_;
  JxlPixelFormat format_{};
  std::vector<std::uint8_t> pixels_;
};

void JxlReader::Run() {
  for (;;) {
    // The loop returns on the first full image or on any event it does not handle.
    switch (JxlDecoderProcessInput(decoder_.get())) {
      case JXL_DEC_BASIC_INFO:
        if (!TakeBasicInfo()) return;
        break;
      case JXL_DEC_COLOR_ENCODING:
        TakeProfile();
        break;
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
        if (!SetOutput()) return;
        break;
      case JXL_DEC_FULL_IMAGE:
        // The first frame is the picture.
        return StoreInterleavedRows(pixels_.data(), layout_.RowBytes(), layout_, bitmap_,
                                    progress_);
      case JXL_DEC_NEED_MORE_INPUT:
        return progress_.Fail("JPEG XL: the file ends early");
      case JXL_DEC_SUCCESS:
        // Success before any full image means the file ended without a frame.
        return progress_.Fail("JPEG XL: the file holds no picture");
      default:
        return FailDecoding();
    }
  }
}

void JxlReader::FailDecoding() {
  // A refused allocation shows up as a library error, so the budget tells it apart from damage.
  progress_.Fail(budget_->Exceeded() ? "JPEG XL: the file asks for more memory than its size allows"
                                     : "JPEG XL: the file is damaged");
}

bool JxlReader::TakeBasicInfo() {
  JxlBasicInfo info{};
  if (JxlDecoderGetBasicInfo(decoder_.get(), &info) != JXL_DEC_SUCCESS) {
    FailDecoding();
    return false;
  }
  // 16-bit output is used only with NativePixelFormat and more than 8 bits in the file.
  const bool words = params_.NativePixelFormat && info.bits_per_sample > kByteBits;
  // Sizes are capped at 2^30 so they fit in int; CheckDecodedSize below still sees the real ones.
  layout_ = {.width = static_cast<int>(std::min<std::uint32_t>(info.xsize, 1u << 30)),
             .height = static_cast<int>(std::min<std::uint32_t>(info.ysize, 1u << 30)),
             .colours = info.num_color_channels == 1 ? 1 : 3,
             .alpha = info.alpha_bits > 0,
             .bytesPerSample = words ? 2 : 1,
             .significantBits = words ? kWordBits : kByteBits};
  params_.Width = params_.StoredWidth = layout_.width;
  params_.Height = params_.StoredHeight = layout_.height;
  params_.BitsPerSample = static_cast<int>(info.bits_per_sample);
  params_.SamplesPerPixel = layout_.Samples();
  params_.SetImageCount(1);
  // Samples are colours plus alpha, 1 to 4 interleaved values per pixel; align 0 packs the rows
  // with no padding.
  format_ = {static_cast<std::uint32_t>(layout_.Samples()),
             words ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_LITTLE_ENDIAN, 0};
  // Checked as if every pixel had four samples, against the file's size.
  if (!CheckDecodedSize(info.xsize, info.ysize, 4 * layout_.bytesPerSample, data_.length, progress_,
                        kFormat))
    return false;
  // A 1000 x 1000 image raises the ceiling from 256 MiB by 48000000 bytes.
  budget_->SetCeiling(kLibraryBaseBytes +
                      std::size_t{info.xsize} * info.ysize * kLibraryBytesPerPixel);
  return true;
}

// The profile of the decoded samples, unless they are plain sRGB: the
// file's own, or the one the library makes of the colour space it names.
void JxlReader::TakeProfile() {
  JxlColorEncoding encoding{};
  // The profile is requested for the decoded data in format_, not for the file's original
  // encoding.
  if (JxlDecoderGetColorAsEncodedProfile(decoder_.get(), &format_, JXL_COLOR_PROFILE_TARGET_DATA,
                                         &encoding) == JXL_DEC_SUCCESS &&
      IsSrgb(encoding))
    return;
  std::size_t size = 0;
  // A missing, empty or oversized profile, or one that cannot be fetched, leaves InputIccProfile
  // as Read cleared it.
  if (JxlDecoderGetICCProfileSize(decoder_.get(), &format_, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
          JXL_DEC_SUCCESS ||
      size == 0 || size > kLibraryBaseBytes)
    return;
  std::vector<std::uint8_t> profile(size);
  if (JxlDecoderGetColorAsICCProfile(decoder_.get(), &format_, JXL_COLOR_PROFILE_TARGET_DATA,
                                     profile.data(), size) != JXL_DEC_SUCCESS)
    return;
  params_.InputIccProfile.Data = std::move(profile);
}

bool JxlReader::SetOutput() {
  std::size_t size = 0;
  // The buffer must be exactly height rows of layout_.RowBytes(), the stride that
  // StoreInterleavedRows reads.
  if (JxlDecoderImageOutBufferSize(decoder_.get(), &format_, &size) != JXL_DEC_SUCCESS ||
      size != layout_.RowBytes() * static_cast<std::size_t>(layout_.height)) {
    FailDecoding();
    return false;
  }
  // The buffer size comes from the file, so an allocation failure is caught and reported rather
  // than thrown.
  try {
    pixels_.resize(size);
  } catch (const std::bad_alloc&) {
    progress_.FailAllocation(kFormat, layout_.width, layout_.height);
    return false;
  }
  // The bitmap is allocated here, before decoding, so a picture too large for it fails before the
  // library decodes it.
  if (!AllocateFor(layout_, bitmap_)) {
    progress_.FailAllocation(kFormat, layout_.width, layout_.height);
    return false;
  }
  if (JxlDecoderSetImageOutBuffer(decoder_.get(), &format_, pixels_.data(), size) !=
      JXL_DEC_SUCCESS) {
    FailDecoding();
    return false;
  }
  return true;
}

}  // namespace

void ReadJxlStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                   std::int64_t sizeLimit, TPxIOProgress& progress) {
  // Covers the whole read, including the decoder's creation and destruction.
  const TPxQuietStderr quiet;  // the library prints why it fails there
  JxlReader reader(bitmap, params, progress);
  reader.Read(stream, sizeLimit);
}
