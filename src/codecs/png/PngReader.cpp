// PNG reading over libpng. Library errors longjmp back to ReadImage, so no
// object with a destructor lives in its frame or in any frame below it
// while the library runs: buffers belong to PngReader.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/png/Png.h"
#include "codecs/png/PngCallbacks.h"
#include "io/ColorManagement.h"

namespace {

constexpr int kInterlacePasses = 7;
// Largest deflate expansion (1032:1) plus slack for a tiny stream: no image
// needs more raw bytes than its compressed data can give.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// This is added to the ratio bound so that a small image in a very short stream still passes.
constexpr std::uint64_t kRawSlack = 4096;
constexpr int kColourAlphaChannels = 4;
constexpr int kBytesPerColourAlpha = 4;

class PngReader {
 public:
  // available_ is the stream's remaining byte count at construction, with a negative value taken
  // as 0. Plausible limits the image size by it.
  PngReader(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, bool headerOnly,
            TPxIOProgress& progress)
      : bitmap_(bitmap),
        params_(params),
        headerOnly_(headerOnly),
        progress_(progress),
        context_{&stream, &progress},
        available_(static_cast<std::uint64_t>(std::max<std::int64_t>(stream.Remaining(), 0))) {}
  ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  void Read() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context_, PngError, PngWarning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    // If either structure is missing, Read fails before any setjmp point exists.
    if (png_ == nullptr || info_ == nullptr) return progress_.Fail("PNG: the library cannot start");
    // A longjmp out of the library arrives here as false; PngError has already recorded the
    // library's own message.
    if (!ReadImage()) return progress_.Fail("PNG: the file is damaged");
    // The input ICC profile is applied only after a full read that was not aborted.
    if (!headerOnly_ && !progress_.IsAborting()) ApplyInputIccProfile(bitmap_, params_);
  }

 private:
  bool ReadImage();
  void RequestTransformations();
  void FillParams();
  void ReadText();
  void ReadIccProfile();
  void ReadBackground();
  bool Plausible() const;
  bool AllocateBitmap();
  void ReadRows();
  void ReadColourAlphaRow(int y);
  void ReadMonoPaletteRow(int y);
  void ReadDirectRow(int y);

  bool IsPalette() const { return colourType_ == PNG_COLOR_TYPE_PALETTE; }
  // Native reading keeps 8- or 16-bit gray and palette samples as stored instead of expanding them
  // to 24-bit colour. It applies only when the record asks for it.
  bool IsNative() const {
    return params_.NativePixelFormat && (depth_ == 8 || depth_ == 16) &&
           (IsPalette() || colourType_ == PNG_COLOR_TYPE_GRAY);
  }

  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  bool headerOnly_;
  TPxIOProgress& progress_;
  PngStreamContext context_;
  std::uint64_t available_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  png_uint_32 width_ = 0;
  png_uint_32 height_ = 0;
  int depth_ = 0;
  int colourType_ = 0;
  int passes_ = 1;
  int channels_ = 0;
  std::vector<png_byte> buffer_;  // one row, or the whole image when interlaced
  std::size_t bufferRowBytes_ = 0;
};

bool PngReader::ReadImage() {
  // This setjmp must come before any library call that can fail; a later error returns false here.
  if (setjmp(png_jmpbuf(png_))) return false;
  png_set_read_fn(png_, &context_, PngReadData);
  png_read_info(png_, info_);
  width_ = png_get_image_width(png_, info_);
  height_ = png_get_image_height(png_, info_);
  depth_ = png_get_bit_depth(png_, info_);
  colourType_ = png_get_color_type(png_, info_);
  ReadText();
  ReadIccProfile();
  ReadBackground();
  // Transformations are requested after the chunks are read and before png_read_update_info
  // applies them, so channels_ counts the channels after transformation.
  RequestTransformations();
  // Returns 7 for an Adam7 image and 1 otherwise; each pass delivers every row again.
  passes_ = png_set_interlace_handling(png_);
  png_read_update_info(png_, info_);
  channels_ = png_get_channels(png_, info_);
  FillParams();
  // A header-only read stops here, before the size check and the allocation.
  if (headerOnly_) return true;
  if (!Plausible()) {
    progress_.Fail("PNG: a " + std::to_string(width_) + " x " + std::to_string(height_) +
                   " image needs more data than the file holds");
    return false;
  }
  if (!AllocateBitmap()) {
    progress_.FailAllocation("PNG", static_cast<int>(width_), static_cast<int>(height_));
    return false;
  }
  ReadRows();
  // This is skipped after an abort, so a failed read does not go on to the trailing chunks.
  if (!progress_.IsAborting()) png_read_end(png_, nullptr);
  return true;
}

void PngReader::ReadText() {
  // The lists are cleared first so that texts from an earlier image do not remain. A null key or
  // text is stored as an empty string.
  params_.PngTextKeys.clear();
  params_.PngTexts.clear();
  png_textp texts = nullptr;
  const int count = png_get_text(png_, info_, &texts, nullptr);
  for (int i = 0; i < count; ++i) {
    params_.PngTextKeys.emplace_back(texts[i].key != nullptr ? texts[i].key : "");
    params_.PngTexts.emplace_back(texts[i].text != nullptr ? texts[i].text : "",
                                  texts[i].text != nullptr ? texts[i].text_length : 0);
  }
}

// The iCCP chunk as the record's input profile (libpng bounds its size).
void PngReader::ReadIccProfile() {
  params_.InputIccProfile.Clear();
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (png_get_iCCP(png_, info_, &name, &compression, &profile, &length) == 0 ||
      profile == nullptr) {
    return;
  }
  // Only the raw profile bytes are kept; the profile name and compression are dropped.
  params_.InputIccProfile.Data.assign(profile, profile + length);
}

void PngReader::ReadBackground() {
  png_color_16p background = nullptr;
  if (!png_get_bKGD(png_, info_, &background) || background == nullptr) return;
  // 16-bit background samples keep their high byte, for example 0xABCD becomes 0xAB.
  const int shift = depth_ == 16 ? 8 : 0;
  params_.PngBackground = TPxRGB{static_cast<std::uint8_t>(background->blue >> shift),
                                 static_cast<std::uint8_t>(background->green >> shift),
                                 static_cast<std::uint8_t>(background->red >> shift)};
}

void PngReader::RequestTransformations() {
  if (IsNative()) {
    // 16-bit samples are swapped to little-endian byte order.
    if (depth_ == 16) png_set_swap(png_);
    return;
  }
  // 1-bit gray and 1-bit palette rows stay packed; AllocateBitmap and ReadMonoPaletteRow deal with
  // them.
  if (depth_ == 1) return;
  const bool gray = colourType_ == PNG_COLOR_TYPE_GRAY || colourType_ == PNG_COLOR_TYPE_GRAY_ALPHA;
  // Palette and low-depth gray samples expand to 8 bits, 16-bit samples drop to 8, and gray
  // becomes RGB. Every remaining row therefore ends as 8-bit pixels with three or four channels.
  if ((IsPalette() && depth_ <= 8) || (colourType_ == PNG_COLOR_TYPE_GRAY && depth_ < 8))
    png_set_expand(png_);
  if (depth_ == 16) png_set_strip_16(png_);
  if (depth_ < 8) png_set_packing(png_);
  if (gray) png_set_gray_to_rgb(png_);
  // Blue-first order matches the bitmap's layout, and tRNS entries become a fourth, alpha channel.
  png_set_bgr(png_);
  png_set_tRNS_to_alpha(png_);
}

void PngReader::FillParams() {
  params_.ImageCount = 1;
  params_.Width = params_.StoredWidth = static_cast<std::int32_t>(width_);
  params_.Height = params_.StoredHeight = static_cast<std::int32_t>(height_);
  // Depth and sample count describe the file as stored, not after transformation. Palette and
  // plain gray images count as one sample.
  params_.BitsPerSample = depth_;
  switch (colourType_) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      params_.SamplesPerPixel = 2;
      break;
    case PNG_COLOR_TYPE_RGB:
      params_.SamplesPerPixel = 3;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      params_.SamplesPerPixel = 4;
      break;
    default:
      params_.SamplesPerPixel = 1;
      break;
  }
  params_.SetDpiX(PngDpiFromPixelsPerMetre(png_get_x_pixels_per_meter(png_, info_)));
  params_.SetDpiY(PngDpiFromPixelsPerMetre(png_get_y_pixels_per_meter(png_, info_)));
  params_.ColorMap.clear();
  png_colorp palette = nullptr;
  int count = 0;
  // ColorMap is rebuilt from the PLTE chunk and stays empty for non-palette images.
  if (IsPalette() && png_get_PLTE(png_, info_, &palette, &count)) {
    for (int i = 0; i < count; ++i)
      params_.ColorMap.push_back(TPxRGB{palette[i].blue, palette[i].green, palette[i].red});
  }
  params_.PngInterlaced = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
}

// The compressed data left in the stream must be able to hold every row.
bool PngReader::Plausible() const {
  // This counts packed row bytes plus one filter byte per row, using the stored depth and samples.
  // A 1000 x 1000 8-bit RGB image needs 3001 x 1000 = 3,001,000 raw bytes, so at least 2904 bytes
  // of stream must remain.
  const std::uint64_t rowBytes =
      (std::uint64_t{width_} * depth_ * params_.SamplesPerPixel + 7) / 8 + 1;
  const std::uint64_t raw = rowBytes * height_;
  return raw <= available_ * kMaxDeflateRatio + kRawSlack;
}

bool PngReader::AllocateBitmap() {
  const int width = static_cast<int>(width_);
  const int height = static_cast<int>(height_);
  bool allocated = false;
  if (depth_ == 1 && !IsPalette()) {
    allocated = bitmap_.Allocate(width, height, px1g);
  } else if (IsNative() && channels_ == 1) {
    if (IsPalette()) {
      allocated = bitmap_.Allocate(width, height, px8p);
      if (allocated) {
        // The bitmap palette gets 1 << depth entries, but only the PLTE's own entries are set.
        bitmap_.SetPaletteCount(1 << depth_);
        for (int i = 0; i < params_.ColorMapCount(); ++i)
          bitmap_.SetPaletteEntry(i, params_.ColorMap[i]);
      }
    } else {
      allocated = bitmap_.Allocate(width, height, depth_ == 8 ? px8g : px16g);
    }
  } else {
    allocated = bitmap_.Allocate(width, height, px24RGB);
  }
  if (!allocated) return false;
  // Four channels need the bitmap's alpha channel, and a missing one counts as a failed
  // allocation.
  if (channels_ == kColourAlphaChannels) {
    TPxBitmap* alpha = bitmap_.AlphaChannel();
    if (alpha == nullptr) return false;
    alpha->SetAllMax(false);
  }
  return true;
}

void PngReader::ReadRows() {
  const bool colourAlpha = channels_ == kColourAlphaChannels;
  const bool monoPalette = IsPalette() && depth_ == 1;
  // Colour-alpha and 1-bit palette rows go through a staging buffer before being split or expanded
  // into the bitmap.
  if (colourAlpha || monoPalette) {
    bufferRowBytes_ = colourAlpha ? std::size_t{width_} * kBytesPerColourAlpha : (width_ + 7) / 8;
    // Interlaced images keep every row across passes.
    buffer_.assign(bufferRowBytes_ * (passes_ > 1 ? height_ : 1), 0);
  } else if (png_get_rowbytes(png_, info_) > static_cast<std::size_t>(bitmap_.RowLength())) {
    return progress_.Fail("PNG: the rows are longer than the image's width allows");
  }
  // Progress counts every row of every pass, so 100 interlaced rows give 700 steps.
  progress_.StartRows(static_cast<int>(height_) * passes_);
  int counter = 0;
  for (int pass = 0; pass < passes_ && !progress_.IsAborting(); ++pass) {
    for (int y = 0; y < static_cast<int>(height_) && !progress_.IsAborting(); ++y) {
      if (colourAlpha)
        ReadColourAlphaRow(y);
      else if (monoPalette)
        ReadMonoPaletteRow(y);
      else
        ReadDirectRow(y);
      progress_.RowDone(++counter);
    }
  }
}

void PngReader::ReadColourAlphaRow(int y) {
  // With interlacing each row keeps its own slot, because every pass adds pixels to what the
  // previous pass left.
  png_bytep row = buffer_.data() + (passes_ > 1 ? bufferRowBytes_ * y : 0);
  png_read_row(png_, row, nullptr);
  std::uint8_t* alpha = bitmap_.AlphaChannel()->Scanline(y);
  std::uint8_t* pixels = bitmap_.Scanline(y);
  for (png_uint_32 x = 0; x < width_; ++x, row += kBytesPerColourAlpha, pixels += 3) {
    // After png_set_bgr each pixel arrives as blue, green, red, alpha. The first three bytes go to
    // the scanline and the fourth to the alpha channel.
    std::copy(row, row + 3, pixels);
    alpha[x] = row[3];
  }
}

void PngReader::ReadMonoPaletteRow(int y) {
  png_bytep row = buffer_.data() + (passes_ > 1 ? bufferRowBytes_ * y : 0);
  png_read_row(png_, row, nullptr);
  const TPxRGB black{};
  const auto entry = [&](int index) {
    return index < params_.ColorMapCount() ? params_.ColorMap[index] : black;
  };
  std::uint8_t* pixels = bitmap_.Scanline(y);
  for (png_uint_32 x = 0; x < width_; ++x, pixels += 3) {
    // Bit 7 of each byte is the leftmost pixel, and an index past the colour map gives black.
    const TPxRGB colour = entry((row[x / 8] >> (7 - x % 8)) & 1);
    pixels[0] = colour.b;
    pixels[1] = colour.g;
    pixels[2] = colour.r;
  }
}

// Interlaced rows also work here, because the scanline keeps the pixels from earlier passes.
void PngReader::ReadDirectRow(int y) { png_read_row(png_, bitmap_.Scanline(y), nullptr); }

}  // namespace

void ReadPngStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters, bool headerOnly,
                   TPxIOProgress& progress) {
  PngReader reader(stream, bitmap, parameters, headerOnly, progress);
  reader.Read();
}
