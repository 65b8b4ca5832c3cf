// PNG writing over libpng. Library errors longjmp back to WriteImage, so no
// object with a destructor lives in its frame or below it while the library
// runs: buffers, copies and the quantizer belong to PngWriter.
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/Quantizer.h"
#include "codecs/common/RgbSource.h"
#include "codecs/common/TwoColour.h"
#include "codecs/png/Png.h"
#include "codecs/png/PngCallbacks.h"

namespace {

constexpr char kCreateError[] = "Error on creating PNG";
constexpr int kPaletteEntries = 256;
constexpr int kAlphaPaletteColours = 255;  // entry 0 is the transparent background
constexpr int kTransparentIndex = 0;
constexpr png_byte kTransparentAlpha = 0;
constexpr int kMinCompressionLevel = 0;
constexpr int kMaxCompressionLevel = 9;
constexpr int kBytesPerColourAlpha = 4;

// PngFilter values.
constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterSub = 1;
constexpr std::uint8_t kFilterPaeth = 2;

enum class PngOutput { Gray1, Gray, Palette, Colour, ColourAlpha };

// PngFilter values 0, 1 and 2 map to single libpng filters. Any other value returns -1, so no
// filter is set and the library chooses.
int FilterFlags(std::uint8_t filter) {
  switch (filter) {
    case kFilterNone:
      return PNG_FILTER_NONE;
    case kFilterSub:
      return PNG_FILTER_SUB;
    case kFilterPaeth:
      return PNG_FILTER_PAETH;
    default:
      return -1;  // the library's choice
  }
}

// The colour of pixel x of a source row (px8p, px8g, px16g or px24RGB).
TPxRGB PixelColour(const TPxBitmap& source, const std::uint8_t* row, int x) {
  switch (source.PixelFormat()) {
    case px8p: {
      TPxRGB entry;
      source.GetPaletteEntry(row[x], entry);
      return entry;
    }
    case px8g:
      return TPxRGB{row[x], row[x], row[x]};
    case px16g:
      // The second byte of each two-byte sample is used as the level.
      return TPxRGB{row[2 * x + 1], row[2 * x + 1], row[2 * x + 1]};
    default:
      return TPxRGB{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
  }
}

class PngWriter {
 public:
  // mask_ is null whenever the given mask cannot be used as it is.
  PngWriter(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, const TPxMask* alphaMask,
            TPxIOProgress& progress)
      : bitmap_(bitmap),
        params_(params),
        mask_(UsableMask(alphaMask, bitmap)),
        progress_(progress),
        context_{&stream, &progress} {}
  ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  void Write() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context_, PngError, PngWarning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (png_ == nullptr || info_ == nullptr) throw EInvalidGraphic(kCreateError);
    // Single-sample output supports only 1, 8 or 16 bits here, so any other depth, such as 4,
    // becomes 8.
    if (params_.SamplesPerPixel == 1 && params_.BitsPerSample != 1 && params_.BitsPerSample != 8 &&
        params_.BitsPerSample != 16)
      params_.BitsPerSample = 8;
    // The order matters: the output depends on the chosen source, and the row data depends on the
    // output and the quantizer.
    ChooseSource();
    ChooseOutput();
    BuildRowData();
    if (!WriteImage()) throw EInvalidGraphic(kCreateError);
  }

 private:
  static const TPxMask* UsableMask(const TPxMask* mask, const TPxBitmap& bitmap) {
    // A mask is dropped when it is null, fully opaque, not 8-bit gray, or a different size; the
    // image is then written without alpha.
    if (mask == nullptr || mask->AllMax() || mask->PixelFormat() != px8g ||
        mask->Width() != bitmap.Width() || mask->Height() != bitmap.Height())
      return nullptr;
    return mask;
  }

  void ChooseSource();
  void ChooseOutput();
  void BuildRowData();
  bool WriteImage();
  void SetHeader();
  void SetBackground();
  void WriteRows();
  const std::uint8_t* BuildRow(int y);

  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  const TPxMask* mask_;
  TPxIOProgress& progress_;
  PngStreamContext context_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  // Points at either the bitmap itself or a converted copy held in scratch_.
  const TPxBitmap* source_ = nullptr;
  TPxBitmap scratch_;
  PngOutput output_ = PngOutput::Colour;
  int depth_ = 8;
  std::unique_ptr<TPxQuantizer> quantizer_;
  // With a mask, entry 0 holds the background and the quantizer fills entries 1 to 255.
  std::array<TPxRGB, kPaletteEntries> quantizerColours_{};
  std::vector<png_color> palette_;
  std::vector<png_text> texts_;
  std::vector<png_byte> row_;
};

void PngWriter::ChooseSource() {
  const TPxPixelFormat format = bitmap_.PixelFormat();
  const bool grayOrPalette = params_.SamplesPerPixel == 1;
  if (grayOrPalette && params_.BitsPerSample == 1) {
    TPxMonoPalette colours;
    // For 1-bit gray output the source is the bitmap's two-colour copy; its colours are not used
    // further.
    source_ = &MonoSource(bitmap_, scratch_, colours);
    return;
  }
  // Multi-sample output needs px24RGB, and single-sample output accepts px8p, px8g or px16g.
  // Anything else is converted to 24-bit colour.
  const bool usable =
      format == px24RGB || (grayOrPalette && (format == px8p || format == px8g || format == px16g));
  source_ = usable ? &bitmap_ : &RgbSource(bitmap_, scratch_);
}

void PngWriter::ChooseOutput() {
  if (params_.SamplesPerPixel != 1) {
    // Colour output is always 8 bits per sample, with alpha only when a usable mask exists.
    output_ = mask_ != nullptr ? PngOutput::ColourAlpha : PngOutput::Colour;
    depth_ = 8;
    return;
  }
  if (source_->PixelFormat() == px1g) {
    output_ = PngOutput::Gray1;
    depth_ = 1;
    return;
  }
  output_ = PngOutput::Palette;
  depth_ = params_.BitsPerSample;
  // With a mask the image is quantized to 255 colours at 8 bits, so that entry 0 stays free for
  // transparency.
  if (mask_ != nullptr) {
    depth_ = 8;
    quantizer_ = std::make_unique<TPxQuantizer>(*source_, kAlphaPaletteColours,
                                                quantizerColours_.data() + 1);
    quantizerColours_[0] = params_.PngBackground;
  } else {
    quantizer_ =
        std::make_unique<TPxQuantizer>(*source_, kPaletteEntries, quantizerColours_.data());
    // An all-gray result is written as gray, using the quantizer's index as the level.
    if (quantizer_->IsGray()) output_ = PngOutput::Gray;
  }
}

void PngWriter::BuildRowData() {
  if (output_ == PngOutput::Palette) {
    // All 256 entries go into the palette, whether used or not.
    for (const TPxRGB& c : quantizerColours_) palette_.push_back(png_color{c.r, c.g, c.b});
  }
  // Keys and texts are paired by position, and the extra entries of the longer list are dropped.
  const std::size_t count = std::min(params_.PngTextKeys.size(), params_.PngTexts.size());
  for (std::size_t i = 0; i < count; ++i) {
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    // These entries point into the record's strings, so those strings must not change until the
    // image is written.
    text.key = const_cast<png_charp>(params_.PngTextKeys[i].c_str());
    text.text = const_cast<png_charp>(params_.PngTexts[i].c_str());
    text.text_length = params_.PngTexts[i].size();
    texts_.push_back(text);
  }
  const std::size_t width = static_cast<std::size_t>(bitmap_.Width());
  switch (output_) {
    case PngOutput::ColourAlpha:
      row_.resize(width * kBytesPerColourAlpha);
      break;
    case PngOutput::Gray:
      // 16-bit gray needs two bytes per pixel, so width 10 gives 20.
      row_.resize(width * (depth_ == 16 ? 2 : 1));
      break;
    case PngOutput::Palette:
      row_.resize(width);
      break;
    default:
      break;  // rows go out as the source has them
  }
}

bool PngWriter::WriteImage() {
  // Any library error after this point returns false here, and Write then throws.
  if (setjmp(png_jmpbuf(png_))) return false;
  png_set_write_fn(png_, &context_, PngWriteData, PngFlush);
  SetHeader();
  png_set_pHYs(png_, info_, PngPixelsPerMetreFromDpi(params_.DpiX),
               PngPixelsPerMetreFromDpi(params_.DpiY), PNG_RESOLUTION_METER);
  // Filter, background, compression and text must all be set before png_write_info writes the
  // header chunks.
  if (FilterFlags(params_.PngFilter) >= 0)
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, FilterFlags(params_.PngFilter));
  SetBackground();
  // Levels outside 0 to 9 are clamped, for example 12 becomes 9.
  png_set_compression_level(
      png_, std::clamp(params_.PngCompressionLevel, kMinCompressionLevel, kMaxCompressionLevel));
  // Colour rows are handed over blue first, as the bitmap stores them.
  png_set_bgr(png_);
  if (!texts_.empty()) png_set_text(png_, info_, texts_.data(), static_cast<int>(texts_.size()));
  png_write_info(png_, info_);
  WriteRows();
  if (!progress_.IsAborting()) png_write_end(png_, info_);
  return true;
}

void PngWriter::SetHeader() {
  int colourType = PNG_COLOR_TYPE_RGB;
  switch (output_) {
    case PngOutput::Gray1:
    case PngOutput::Gray:
      colourType = PNG_COLOR_TYPE_GRAY;
      break;
    case PngOutput::Palette:
      colourType = PNG_COLOR_TYPE_PALETTE;
      break;
    case PngOutput::ColourAlpha:
      colourType = PNG_COLOR_TYPE_RGB_ALPHA;
      break;
    case PngOutput::Colour:
      break;
  }
  png_set_IHDR(png_, info_, static_cast<png_uint_32>(bitmap_.Width()),
               static_cast<png_uint_32>(bitmap_.Height()), depth_, colourType,
               params_.PngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  // Only palette output carries a PLTE. With a mask it also gets a one-entry tRNS that makes index
  // 0 fully transparent.
  if (output_ != PngOutput::Palette) return;
  png_set_PLTE(png_, info_, palette_.data(), static_cast<int>(palette_.size()));
  if (mask_ != nullptr) {
    png_set_tRNS(png_, info_, &kTransparentAlpha, 1, nullptr);
  }
}

// Palette output with a mask names entry 0, which is the background colour.
void PngWriter::SetBackground() {
  const TPxRGB colour = params_.PngBackground;
  png_color_16 background{};
  switch (output_) {
    case PngOutput::Palette:
      // Without a mask the background index is the palette entry the quantizer picks for the
      // background colour.
      background.index = static_cast<png_byte>(mask_ != nullptr ? kTransparentIndex
                                                                : quantizer_->ColourIndex(colour));
      break;
    case PngOutput::Colour:
    case PngOutput::ColourAlpha:
      background.red = colour.r;
      background.green = colour.g;
      background.blue = colour.b;
      break;
    default:
      break;  // gray level 0
  }
  png_set_bKGD(png_, info_, &background);
}

void PngWriter::WriteRows() {
  // Adam7 gives 7 passes, otherwise there is 1. Each pass needs all rows again, so BuildRow
  // rebuilds them every time.
  const int passes = png_set_interlace_handling(png_);
  const int height = bitmap_.Height();
  progress_.StartRows(height * passes);
  int counter = 0;
  for (int pass = 0; pass < passes && !progress_.IsAborting(); ++pass) {
    for (int y = 0; y < height && !progress_.IsAborting(); ++y) {
      png_write_row(png_, BuildRow(y));
      progress_.RowDone(++counter);
    }
  }
}

const std::uint8_t* PngWriter::BuildRow(int y) {
  const std::uint8_t* source = source_->Scanline(y);
  const int width = bitmap_.Width();
  switch (output_) {
    case PngOutput::Palette:
      if (mask_ != nullptr) {
        const std::uint8_t* mask = mask_->Scanline(y);
        // A mask value below kMaskOpaque gives the transparent index 0. Other pixels are quantized
        // and shifted up one place past that entry.
        for (int x = 0; x < width; ++x)
          row_[x] = mask[x] < kMaskOpaque
                        ? kTransparentIndex
                        : static_cast<png_byte>(
                              quantizer_->ColourIndex(PixelColour(*source_, source, x)) + 1);
      } else if (source_->PixelFormat() == px8p) {
        std::copy(source, source + width, row_.begin());
      } else {
        for (int x = 0; x < width; ++x)
          row_[x] =
              static_cast<png_byte>(quantizer_->ColourIndex(PixelColour(*source_, source, x)));
      }
      return row_.data();
    case PngOutput::Gray:
      for (int x = 0; x < width; ++x) {
        const auto level =
            static_cast<png_byte>(quantizer_->ColourIndex(PixelColour(*source_, source, x)));
        // The level goes in the first byte, which is the high byte of a 16-bit PNG sample, and the
        // low byte is 0.
        if (depth_ == 16) {
          row_[2 * x] = level;
          row_[2 * x + 1] = 0;
        } else {
          row_[x] = level;
        }
      }
      return row_.data();
    case PngOutput::ColourAlpha: {
      const std::uint8_t* mask = mask_->Scanline(y);
      for (int x = 0; x < width; ++x) {
        // Each pixel becomes blue, green and red from the source plus the mask value as alpha,
        // four bytes in all.
        std::copy(source + 3 * x, source + 3 * x + 3, row_.begin() + kBytesPerColourAlpha * x);
        row_[kBytesPerColourAlpha * x + 3] = mask[x];
      }
      return row_.data();
    }
    default:
      // Gray1 and Colour output write the source scanline unchanged.
      return source;
  }
}

}  // namespace

void WritePngStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    const TPxMask* alphaMask, TPxIOProgress& progress) {
  PngWriter writer(stream, bitmap, parameters, alphaMask, progress);
  writer.Write();
}
