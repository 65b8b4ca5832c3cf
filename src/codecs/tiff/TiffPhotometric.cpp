/*
 * Chooses the bitmap pixel format for a TIFF page, tells whether it carries alpha, sizes its
 * stored rows and turns each stored row into bitmap pixels. TPxTiffRowConverter picks one row
 * method in its constructor from the photometric value, bits, samples and target format. Convert
 * then stores the row pointer and, except for packed layouts, unpacks the row into samples_ before
 * calling that method. Colour rows are gathered into colour_ as RGB, CMYK, YCbCr or Lab bytes and
 * handed to ConvertColorRow, which writes BGR. stored_, samples_ and colour_ are per-call state
 * shared by Convert and the row methods, so each row must go through Convert.
 */
#include "codecs/tiff/TiffPhotometric.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/Endian.h"
#include "codecs/tiff/TiffTags.h"
#include "io/ColorConversion.h"

namespace {

constexpr std::uint32_t kByteBits = 8;
constexpr std::uint32_t kWordBits = 16;
constexpr std::uint8_t kMaxByte = 255;
constexpr std::uint16_t kMaxWord = 65535;
// A row larger than this is reported as 0 bytes.
constexpr std::size_t kMaxRowBytes = std::numeric_limits<std::int32_t>::max();
// Y0, Y1, Cb, Cr: two pixels of a 2 x 1 subsampled YCbCr row.
constexpr std::size_t kYCbCrUnitBytes = 4;
constexpr std::size_t kCmykBytes = 4;
constexpr std::size_t kRgbBytes = 3;
constexpr std::size_t kRgb48Bytes = 6;
// With this shift, 16-bit gray keeps bits 4 to 11 rather than the high byte.
constexpr int kMolliShift = 4;

bool IsGray(std::uint32_t photometric) {
  return photometric == kTiffWhiteIsZero || photometric == kTiffBlackIsZero;
}

bool IsSmall(std::uint32_t bits) { return bits >= 1 && bits <= kByteBits; }

// Only 2 x 1 subsampling is handled; its rows do not fit the one-value-per-sample form that Unpack
// produces.
bool IsHalfWidthYCbCr(const TPxTiffLayout& layout) {
  return layout.photometric == kTiffYCbCr && layout.subsamplingX == 2 && layout.subsamplingY == 1;
}

// The gray scale of samples below 8 bits.
std::uint8_t ScaleGray(std::uint32_t value, std::uint32_t bits) {
  // Each multiplier stretches the largest value to about 255: 3 * 85 = 255, 15 * 17 = 255 and 127
  // * 2 = 254. Other widths below 8, such as 3, 5 or 6, pass through unscaled, and 8 bits stays
  // unchanged.
  switch (bits) {
    case 1:
      return value != 0 ? kMaxByte : 0;
    case 2:
      return static_cast<std::uint8_t>(value * 85);
    case 4:
      return static_cast<std::uint8_t>(value * 17);
    case 7:
      return static_cast<std::uint8_t>(value * 2);
    default:
      return static_cast<std::uint8_t>(value);
  }
}

void PutGray(std::uint8_t* pixel, std::uint8_t gray) { pixel[0] = pixel[1] = pixel[2] = gray; }

// Colour 64 with alpha 128 gives 64 * 255 / 128 = 127. The result is capped at 255, and alpha 0
// leaves the colour as it is.
std::uint8_t Unpremultiply(std::uint8_t colour, std::uint8_t alpha) {
  if (alpha == 0) return colour;
  return static_cast<std::uint8_t>(std::min<int>(kMaxByte, colour * kMaxByte / alpha));
}

}  // namespace

// One sample of one bit is px1g even when a native format is not asked for. Otherwise only exact
// matches get a native format: for example 8-bit palette gives px8p and 4-bit palette gives
// px24RGB. CMYK needs 8 bits with at least 4 samples or 16 bits with exactly 4.
TPxPixelFormat TiffPixelFormat(const TPxTiffLayout& layout, bool nativePixelFormat) {
  if (layout.samples == 1 && layout.bits == 1 && layout.photometric != kTiffPalette) return px1g;
  if (!nativePixelFormat) return px24RGB;
  const std::uint32_t bits = layout.bits;
  if (layout.photometric == kTiffPalette && bits == kByteBits) return px8p;
  if (IsGray(layout.photometric) && bits == kByteBits) return px8g;
  if (IsGray(layout.photometric) && bits == kWordBits) return px16g;
  if (layout.photometric == kTiffSeparated &&
      ((bits == kByteBits && layout.samples > 3) || (bits == kWordBits && layout.samples == 4))) {
    return pxCMYK;
  }
  if (layout.photometric == kTiffRgb && bits == kWordBits && layout.samples == 3) return pxRGB48;
  return px24RGB;
}

// Any one condition is enough. For example, 8-bit gray with a second sample, or 4-sample RGB,
// counts as having alpha even without ExtraSamples.
bool TiffHasAlpha(const TPxTiffLayout& layout) {
  const std::uint32_t samples = layout.samples;
  const std::uint32_t first = layout.FirstExtraSample();
  return (samples == 4 && first == kExtraUnassociatedAlpha) ||
         (samples >= 4 && !layout.extraSamples.empty()) ||
         (samples == 2 && layout.bits == kByteBits) ||
         (samples >= 2 && first == kExtraAssociatedAlpha) ||
         (samples == 4 && layout.photometric == kTiffRgb);
}

// Half-width YCbCr takes 4 bytes per pixel pair, so width 5 gives 3 pairs and 12 bytes. Otherwise
// bits are rounded up to whole bytes: width 10 at 1 bit gives 2 bytes, and width 3 with three
// 16-bit samples gives 18. The product is taken in 64 bits.
std::size_t TiffStoredRowBytes(const TPxTiffLayout& layout, std::uint32_t width,
                               std::uint32_t samples) {
  std::uint64_t bytes = 0;
  if (IsHalfWidthYCbCr(layout) && samples == 3 && layout.bits == kByteBits) {
    bytes = (std::uint64_t{width} + 1) / 2 * kYCbCrUnitBytes;
  } else {
    bytes = (std::uint64_t{width} * samples * layout.bits + kByteBits - 1) / kByteBits;
  }
  return bytes > kMaxRowBytes ? 0 : static_cast<std::size_t>(bytes);
}

TPxTiffRowConverter::TPxTiffRowConverter(const TPxTiffLayout& layout, TPxPixelFormat format,
                                         bool bigEndian, TPxIOParams* params)
    : layout_(layout), format_(format), bigEndian_(bigEndian), params_(params) {
  const bool ccitt = IsCcittCompression(layout.compression);
  // The CCITT decoder already gives 1 for white.
  invertBilevel_ = (layout.photometric == kTiffWhiteIsZero && !ccitt) ||
                   (layout.photometric == kTiffBlackIsZero && ccitt);
  // The pointer is null when no row method fits the layout and format.
  convert_ = Choose();
}

TPxTiffRowConverter::TConvert TPxTiffRowConverter::Choose() const {
  const std::uint32_t bits = layout_.bits;
  const std::uint32_t samples = layout_.samples;
  // The px1g format accepts only one-bit, one-sample rows.
  if (format_ == px1g) return samples == 1 && bits == 1 ? &TPxTiffRowConverter::Bilevel : nullptr;
  switch (layout_.photometric) {
    case kTiffWhiteIsZero:
    case kTiffBlackIsZero:
      if (IsSmall(bits)) return &TPxTiffRowConverter::GrayRow;
      if (bits == kWordBits) return &TPxTiffRowConverter::Gray16Row;
      return nullptr;
    case kTiffRgb:
      // The test order matters: three 8-bit samples go to the packed path before RgbRow, which
      // handles extra samples. One 16-bit sample is read as 5-5-5.
      if (samples == 1 && bits == kWordBits) return &TPxTiffRowConverter::Rgb555Row;
      if (samples == 3 && bits == kByteBits) return &TPxTiffRowConverter::PackedRgbRow;
      if (samples >= 3 && bits == kByteBits) return &TPxTiffRowConverter::RgbRow;
      if (samples >= 3 && bits == kWordBits) return &TPxTiffRowConverter::Rgb16Row;
      return nullptr;
    case kTiffPalette:
      return IsSmall(bits) ? &TPxTiffRowConverter::PaletteRow : nullptr;
    case kTiffSeparated:
      return samples >= 4 && (bits == kByteBits || bits == kWordBits)
                 ? &TPxTiffRowConverter::CmykRow
                 : nullptr;
    case kTiffYCbCr: {
      // YCbCr is only handled for three 8-bit samples, either unsubsampled or half-width.
      const bool whole = layout_.subsamplingX == 1 && layout_.subsamplingY == 1;
      return samples == 3 && bits == kByteBits && (whole || IsHalfWidthYCbCr(layout_))
                 ? &TPxTiffRowConverter::YCbCrRow
                 : nullptr;
    }
    case kTiffCieLab:
      return samples >= 3 && bits == kByteBits ? &TPxTiffRowConverter::LabRow : nullptr;
    default:
      return nullptr;
  }
}

void TPxTiffRowConverter::Convert(const std::uint8_t* stored, std::uint32_t width,
                                  std::uint8_t* pixels, std::uint8_t* alpha) {
  stored_ = stored;
  // Packed rows and half-width YCbCr are read straight from stored_, so samples_ is not filled for
  // them.
  const bool packed = convert_ == &TPxTiffRowConverter::Bilevel ||
                      convert_ == &TPxTiffRowConverter::PackedRgbRow;
  if (!packed && !IsHalfWidthYCbCr(layout_)) {
    Unpack(stored, width);
  }
  (this->*convert_)(width, pixels, alpha);
}

// One value per sample; samples below 8 bits are taken most significant
// bits first.
void TPxTiffRowConverter::Unpack(const std::uint8_t* stored, std::uint32_t width) {
  // samples_ is reused from row to row. 16-bit samples are read in the file's byte order.
  const std::size_t count = std::size_t{width} * layout_.samples;
  samples_.resize(count);
  const std::uint32_t bits = layout_.bits;
  if (bits == kWordBits) {
    for (std::size_t i = 0; i < count; ++i) {
      samples_[i] = Load16(stored + 2 * i, bigEndian_);
    }
    return;
  }
  if (bits == kByteBits) {
    std::copy(stored, stored + count, samples_.begin());
    return;
  }
  // At 3 bits, sample 2 starts at bit 6, so it takes the low two bits of byte 0 and the top bit of
  // byte 1: the pair is shifted right by 16 - 6 - 3 = 7. The second byte is read only when the
  // sample crosses into it.
  const std::uint32_t mask = (1u << bits) - 1;
  std::size_t bit = 0;
  for (std::size_t i = 0; i < count; ++i, bit += bits) {
    // A sample of up to 7 bits spans at most two bytes.
    const std::size_t at = bit / kByteBits;
    const std::uint32_t shift = static_cast<std::uint32_t>(bit % kByteBits);
    std::uint32_t pair = std::uint32_t{stored[at]} << kByteBits;
    if (shift + bits > kByteBits) pair |= stored[at + 1];
    samples_[i] = static_cast<std::uint16_t>((pair >> (2 * kByteBits - shift - bits)) & mask);
  }
}

std::uint8_t TPxTiffRowConverter::Gray(std::uint32_t pixel) const {
  const std::uint8_t gray = ScaleGray(Sample(pixel, 0), layout_.bits);
  // WhiteIsZero is inverted after scaling, so a one-bit value of 1 becomes 255 and then 0.
  return layout_.photometric == kTiffWhiteIsZero ? static_cast<std::uint8_t>(kMaxByte - gray)
                                                 : gray;
}

std::uint8_t TPxTiffRowConverter::Byte(std::uint32_t pixel, std::uint32_t sample) const {
  const std::uint16_t value = Sample(pixel, sample);
  // A 16-bit value of 0x1234 gives 0x12.
  return static_cast<std::uint8_t>(layout_.bits == kWordBits ? value >> kByteBits : value);
}

void TPxTiffRowConverter::ConvertRgbBytes(std::uint32_t width, std::uint8_t* pixels) {
  // The RGB bytes gathered in colour_ are written as BGR, with params_ passed along to the
  // conversion.
  ConvertColorRow(colour_.data(), ckRgb, pixels, params_, static_cast<int>(width), ckBgr);
}

void TPxTiffRowConverter::Bilevel(std::uint32_t width, std::uint8_t* pixels, std::uint8_t*) {
  const std::size_t bytes = (std::size_t{width} + kByteBits - 1) / kByteBits;
  // Whole bytes are inverted, padding bits of the last byte included. The word loop gives the same
  // result as the byte loop, and memcpy lets the words sit at any alignment.
  if (!invertBilevel_) {
    std::copy_n(stored_, bytes, pixels);
    return;
  }
  // Eight bytes at a time, then the rest.
  std::size_t i = 0;
#pragma GCC unroll 4
  for (; i + sizeof(std::uint64_t) <= bytes; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, stored_ + i, sizeof word);
    word = ~word;
    std::memcpy(pixels + i, &word, sizeof word);
  }
  for (; i < bytes; ++i) pixels[i] = static_cast<std::uint8_t>(~stored_[i]);
}

void TPxTiffRowConverter::GrayRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha) {
  for (std::uint32_t x = 0; x < width; ++x) {
    // px8g takes one byte per pixel; other formats take three equal bytes. A second sample is used
    // as alpha when an alpha buffer is given.
    if (format_ == px8g) {
      pixels[x] = Gray(x);
    } else {
      PutGray(pixels + kRgbBytes * x, Gray(x));
    }
    if (alpha != nullptr && layout_.samples >= 2) alpha[x] = Byte(x, 1);
  }
}

void TPxTiffRowConverter::Gray16Row(std::uint32_t width, std::uint8_t* pixels,
                                    std::uint8_t* alpha) {
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint16_t value = Sample(x, 0);
    if (layout_.photometric == kTiffWhiteIsZero)
      value = static_cast<std::uint16_t>(kMaxWord - value);
    // px16g keeps all 16 bits, little-endian. Otherwise the high byte is kept, or for the Molli
    // flag bits 4 to 11, so 0x0ABC gives 0xAB.
    if (format_ == px16g) {
      StoreLE16(pixels + 2 * x, value);
    } else {
      const int shift = layout_.molliSoftware ? kMolliShift : kByteBits;
      PutGray(pixels + kRgbBytes * x, static_cast<std::uint8_t>(value >> shift));
    }
    if (alpha != nullptr && layout_.samples >= 2) alpha[x] = Byte(x, 1);
  }
}

void TPxTiffRowConverter::Rgb555Row(std::uint32_t width, std::uint8_t* pixels, std::uint8_t*) {
  constexpr int kFieldBits = 5;
  constexpr std::uint32_t kFieldMask = 31;
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint32_t v = Sample(x, 0);
    std::uint8_t* p = pixels + kRgbBytes * x;
    // The low 5-bit field goes to the first byte. Each field is shifted left by 3, so 31 becomes
    // 248.
    p[0] = static_cast<std::uint8_t>((v & kFieldMask) << 3);
    p[1] = static_cast<std::uint8_t>(((v >> kFieldBits) & kFieldMask) << 3);
    p[2] = static_cast<std::uint8_t>(((v >> (2 * kFieldBits)) & kFieldMask) << 3);
  }
}

void TPxTiffRowConverter::PackedRgbRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t*) {
  // The stored bytes are already RGB triples, so no copy is made and no alpha is written.
  ConvertColorRow(stored_, ckRgb, pixels, params_, static_cast<int>(width), ckBgr);
}

TPxTiffRowConverter::TAlphaSample TPxTiffRowConverter::AlphaSample() const {
  // Exactly four samples always put alpha in sample 3, read as unassociated. Otherwise the first
  // alpha kind among the extra samples is used, at index 3 + e. For example, 5 samples with extras
  // {0, 2} give sample 4, unassociated. A sample of 0 means no alpha.
  if (layout_.samples == 4) return {3, false};
  for (std::size_t e = 0; e < layout_.extraSamples.size() && 3 + e < layout_.samples; ++e) {
    const std::uint32_t kind = layout_.extraSamples[e];
    if (kind == kExtraAssociatedAlpha || kind == kExtraUnassociatedAlpha)
      return {static_cast<std::uint32_t>(3 + e), kind == kExtraAssociatedAlpha};
  }
  return {0, false};
}

void TPxTiffRowConverter::RgbRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha) {
  const TAlphaSample a = AlphaSample();
  colour_.resize(kRgbBytes * width);
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint8_t* c = &colour_[kRgbBytes * x];
    for (std::uint32_t s = 0; s < 3; ++s) c[s] = Byte(x, s);
    // Colour is divided back by associated alpha only when an alpha buffer is given.
    if (alpha == nullptr || a.sample == 0) continue;
    alpha[x] = Byte(x, a.sample);
    if (a.associated) {
      for (std::uint32_t s = 0; s < 3; ++s) c[s] = Unpremultiply(c[s], alpha[x]);
    }
  }
  ConvertRgbBytes(width, pixels);
}

// Into 24 bits the high bytes go the 8-bit way, alpha included.
void TPxTiffRowConverter::Rgb16Row(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha) {
  // For formats other than pxRGB48, RgbRow is used, and its Byte takes the high bytes.
  if (format_ != pxRGB48) {
    RgbRow(width, pixels, alpha);
    return;
  }
  // Here associated alpha is not undone; the three samples are stored as they are.
  const std::uint32_t alphaSample = AlphaSample().sample;
  for (std::uint32_t x = 0; x < width; ++x) {
    for (std::uint32_t s = 0; s < 3; ++s)
      StoreLE16(pixels + kRgb48Bytes * x + 2 * s, Sample(x, s));
    if (alpha != nullptr && alphaSample != 0) alpha[x] = Byte(x, alphaSample);
  }
}

void TPxTiffRowConverter::PaletteRow(std::uint32_t width, std::uint8_t* pixels,
                                     std::uint8_t* alpha) {
  const std::vector<TPxRGB>& map = layout_.colorMap;
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint16_t index = Sample(x, 0);
    if (format_ == px8p) {
      pixels[x] = static_cast<std::uint8_t>(index);
    } else {
      // An index beyond the colour map gives a default TPxRGB.
      const TPxRGB entry = index < map.size() ? map[index] : TPxRGB{};
      std::uint8_t* p = pixels + kRgbBytes * x;
      p[0] = entry.b;
      p[1] = entry.g;
      p[2] = entry.r;
    }
    if (alpha != nullptr && layout_.samples >= 2) {
      // The second sample is stored inverted as alpha.
      alpha[x] = static_cast<std::uint8_t>(kMaxByte - Byte(x, 1));
    }
  }
}

// Stored CMYK are ink amounts; the bitmap and ConvertColorRow take their
// inverse.
void TPxTiffRowConverter::CmykRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha) {
  // Alpha is written only when there are more than four samples and the first extra sample is
  // unassociated; it is taken from sample 4.
  const bool withAlpha = alpha != nullptr && layout_.samples > 4 &&
                         layout_.FirstExtraSample() == kExtraUnassociatedAlpha;
  std::uint8_t* cmyk = pixels;
  // pxCMYK takes the inverted bytes straight into pixels, 4 per pixel. Other formats stage them in
  // colour_ and convert to BGR. A stored ink value of 0 becomes 255.
  if (format_ != pxCMYK) {
    colour_.resize(kCmykBytes * width);
    cmyk = colour_.data();
  }
  for (std::uint32_t x = 0; x < width; ++x) {
    for (std::uint32_t s = 0; s < kCmykBytes; ++s) {
      cmyk[kCmykBytes * x + s] = static_cast<std::uint8_t>(kMaxByte - Byte(x, s));
    }
    if (withAlpha) alpha[x] = Byte(x, 4);
  }
  if (format_ != pxCMYK) {
    ConvertColorRow(cmyk, ckCmyk, pixels, params_, static_cast<int>(width), ckBgr);
  }
}

void TPxTiffRowConverter::YCbCrRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t*) {
  colour_.resize(kRgbBytes * width);
  for (std::uint32_t x = 0; x < width; ++x) {
    std::uint8_t* c = &colour_[kRgbBytes * x];
    if (IsHalfWidthYCbCr(layout_)) {
      // Pixel 5 reads unit 2 at byte 8: Y1 at byte 9, with Cb and Cr at bytes 10 and 11 shared by
      // the pair. With an odd width, Y1 of the last unit is not used.
      const std::uint8_t* unit = stored_ + kYCbCrUnitBytes * (x / 2);
      c[0] = unit[x % 2];
      c[1] = unit[2];
      c[2] = unit[3];
    } else {
      for (std::uint32_t s = 0; s < 3; ++s) c[s] = Byte(x, s);
    }
  }
  ConvertColorRow(colour_.data(), ckYCbCr, pixels, params_, static_cast<int>(width), ckBgr);
}

void TPxTiffRowConverter::LabRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t*) {
  colour_.resize(kRgbBytes * width);
  // Only the first three samples are used; any extra samples are ignored.
  for (std::uint32_t x = 0; x < width; ++x) {
    for (std::uint32_t s = 0; s < 3; ++s) colour_[kRgbBytes * x + s] = Byte(x, s);
  }
  ConvertColorRow(colour_.data(), ckCieLab, pixels, params_, static_cast<int>(width), ckBgr);
}
