// HEIF and AVIF reading over libheif, from memory. The library applies the
// file's rotation, mirroring and cropping; it reports errors as values.
#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "codecs/common/CompressedInput.h"
#include "codecs/common/InterleavedRows.h"
#include "codecs/heif/Heif.h"
#include "io/ColorManagement.h"
#include "platform/QuietStderr.h"

namespace {

constexpr char kFormat[] = "HEIF";
constexpr int kByteBits = 8;
constexpr int kWordBytes = 2;

struct ContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

class HeifReader {
 public:
  HeifReader(TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress)
      : bitmap_(bitmap), params_(params), progress_(progress) {}

  // The size is checked before any decoding. The input ICC profile is applied only if nothing
  // failed along the way.
  void Read(TPxStream& stream, std::int64_t sizeLimit) {
    if (!ReadCompressedImage(stream, sizeLimit, data_, progress_, kFormat)) return;
    if (!Open() || !CheckSize()) return;
    ReadProfile();
    Decode();
    if (!progress_.IsAborting()) ApplyInputIccProfile(bitmap_, params_);
  }

 private:
  // Any code other than Ok fails with the library's message, or with a generic reason when that
  // message is null or empty.
  bool Succeeded(const heif_error& error) {
    if (error.code == heif_error_Ok) return true;
    progress_.Fail(std::string(kFormat) + ": " +
                   (error.message != nullptr && *error.message != '\0' ? error.message
                                                                       : "the file is damaged"));
    return false;
  }
  bool Open();
  bool CheckSize();
  void ReadProfile();
  void Decode();
  void Store(const heif_image& image, bool words);

  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  TPxStreamBlock data_;  // read by the context: declared before it
  std::unique_ptr<heif_context, ContextDeleter> context_;
  // Members are destroyed in reverse order: the handle first, then the context, then the data it
  // reads.
  std::unique_ptr<heif_image_handle, HandleDeleter> handle_;
  int bits_ = kByteBits;
};

bool HeifReader::Open() {
  context_.reset(heif_context_alloc());
  if (context_ == nullptr) {
    progress_.Fail("HEIF: the library cannot start");
    return false;
  }
  // Without a copy, the context reads data_ in place, so data_ must outlive the context; the
  // member order ensures this.
  if (!Succeeded(heif_context_read_from_memory_without_copy(context_.get(), data_.bytes.get(),
                                                            data_.length, nullptr)))
    return false;
  heif_image_handle* handle = nullptr;
  if (!Succeeded(heif_context_get_primary_image_handle(context_.get(), &handle))) return false;
  handle_.reset(handle);
  return true;
}

bool HeifReader::CheckSize() {
  const int width = heif_image_handle_get_width(handle_.get());
  const int height = heif_image_handle_get_height(handle_.get());
  const int bits = heif_image_handle_get_luma_bits_per_pixel(handle_.get());
  // A luma depth of 8 or less, or an error value, counts as 8; 10-bit gives 10.
  bits_ = bits > kByteBits ? bits : kByteBits;
  const bool alpha = heif_image_handle_has_alpha_channel(handle_.get()) != 0;
  params_.Width = params_.StoredWidth = width;
  params_.Height = params_.StoredHeight = height;
  params_.BitsPerSample = bits_;
  params_.SamplesPerPixel = alpha ? 4 : 3;
  // Counts all top-level images, though only the primary one is decoded.
  params_.SetImageCount(heif_context_get_number_of_top_level_images(context_.get()));
  // The decoded picture's own bytes: AV1 and HEVC code a flat 12-megapixel
  // picture in a few kilobytes, which no expansion bound fits.
  const unsigned sampleBytes = bits_ > kByteBits ? kWordBytes : 1;
  // Negative sizes become 0 before the check. Ten-bit samples with alpha give 4 × 2 = 8 bytes per
  // pixel.
  return CheckDecodedSize(static_cast<std::uint64_t>(std::max(width, 0)),
                          static_cast<std::uint64_t>(std::max(height, 0)),
                          static_cast<unsigned>(params_.SamplesPerPixel) * sampleBytes,
                          data_.length, progress_, kFormat);
}

void HeifReader::ReadProfile() {
  params_.InputIccProfile.Clear();
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle_.get());
  // Only raw ICC profiles (prof and rICC) are kept; other types leave the profile cleared.
  if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return;
  std::vector<std::uint8_t> profile(heif_image_handle_get_raw_color_profile_size(handle_.get()));
  // A size of 0, or a copy that fails, also leaves the profile cleared.
  if (profile.empty() ||
      heif_image_handle_get_raw_color_profile(handle_.get(), profile.data()).code != heif_error_Ok)
    return;
  params_.InputIccProfile.Data = std::move(profile);
}

void HeifReader::Decode() {
  const bool alpha = params_.SamplesPerPixel == 4;
  // 16-bit words are used only with NativePixelFormat and more than 8 bits. Otherwise
  // convert_hdr_to_8bit asks the library for 8-bit samples.
  const bool words = params_.NativePixelFormat && bits_ > kByteBits;
  const heif_chroma chroma =
      words ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
            : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
      heif_decoding_options_alloc());
  if (options == nullptr) return progress_.Fail("HEIF: the library cannot start");
  options->convert_hdr_to_8bit = words ? 0 : 1;
  heif_image* decoded = nullptr;
  if (!Succeeded(
          heif_decode_image(handle_.get(), &decoded, heif_colorspace_RGB, chroma, options.get())))
    return;
  const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
  Store(*image, words);
}

// The decoded picture's own size counts: cropping may have changed it.
void HeifReader::Store(const heif_image& image, bool words) {
  // Width and height come from the decoded image rather than from the handle.
  const TPxInterleavedLayout layout{
      .width = heif_image_get_width(&image, heif_channel_interleaved),
      .height = heif_image_get_height(&image, heif_channel_interleaved),
      .alpha = params_.SamplesPerPixel == 4,
      .bytesPerSample = words ? kWordBytes : 1,
      .significantBits = words
                             ? heif_image_get_bits_per_pixel_range(&image, heif_channel_interleaved)
                             : kByteBits};
  int stride = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(&image, heif_channel_interleaved, &stride);
  // Rejects a missing plane, an empty size, a stride shorter than one packed row, or a bit range
  // outside 8..16.
  if (plane == nullptr || layout.width <= 0 || layout.height <= 0 ||
      static_cast<std::size_t>(stride) < layout.RowBytes() || layout.significantBits < kByteBits ||
      layout.significantBits > 16)
    return progress_.Fail("HEIF: the library gave no usable picture");
  // params take the decoded size, replacing the handle's size set in CheckSize.
  params_.Width = layout.width;
  params_.Height = layout.height;
  if (!AllocateFor(layout, bitmap_))
    return progress_.FailAllocation(kFormat, layout.width, layout.height);
  StoreInterleavedRows(plane, static_cast<std::size_t>(stride), layout, bitmap_, progress_);
}

}  // namespace

// Stderr stays quiet across the whole read, decoding included.
void ReadHeifStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                    std::int64_t sizeLimit, TPxIOProgress& progress) {
  const TPxQuietStderr quiet;  // the AV1 and HEVC decoders print their complaints there
  HeifReader reader(bitmap, params, progress);
  reader.Read(stream, sizeLimit);
}
