#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "codecs/tiff/TiffLayout.h"

class TPxIOParams;

// The bitmap format a page loads into.
TPxPixelFormat TiffPixelFormat(const TPxTiffLayout& layout, bool nativePixelFormat);

// Whether the page's samples carry an alpha channel worth a mask.
bool TiffHasAlpha(const TPxTiffLayout& layout);

// Bytes of one stored row of `width` pixels holding `samples` samples each;
// 0 when the row would not fit in memory.
std::size_t TiffStoredRowBytes(const TPxTiffLayout& layout, std::uint32_t width,
                               std::uint32_t samples);

// Turns stored rows (samples interleaved, predictor undone) into rows of the
// bitmap's pixel format and alpha values.
class TPxTiffRowConverter {
 public:
  TPxTiffRowConverter(const TPxTiffLayout& layout, TPxPixelFormat format, bool bigEndian,
                      TPxIOParams* params);

  // False when the page's samples have no conversion into the format.
  bool Supported() const { return convert_ != nullptr; }
  // Whether 1-bit rows are stored with 1 for black, opposite to the bitmap.
  bool InvertsBilevel() const { return invertBilevel_; }
  // `pixels` receives `width` pixels, `alpha` (may be null) `width` values.
  void Convert(const std::uint8_t* stored, std::uint32_t width, std::uint8_t* pixels,
               std::uint8_t* alpha);

 private:
  using TConvert = void (TPxTiffRowConverter::*)(std::uint32_t width, std::uint8_t* pixels,
                                                 std::uint8_t* alpha);
  TConvert Choose() const;
  void Unpack(const std::uint8_t* stored, std::uint32_t width);
  std::uint16_t Sample(std::uint32_t pixel, std::uint32_t sample) const {
    return samples_[std::size_t{pixel} * layout_.samples + sample];
  }
  std::uint8_t Gray(std::uint32_t pixel) const;
  std::uint8_t Byte(std::uint32_t pixel, std::uint32_t sample) const;
  void ConvertRgbBytes(std::uint32_t width, std::uint8_t* pixels);
  // The RGB page's alpha sample: the fourth, or the first extra sample that
  // is alpha; 0 when there is none.
  struct TAlphaSample {
    std::uint32_t sample;
    bool associated;
  };
  TAlphaSample AlphaSample() const;

  void Bilevel(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);
  void GrayRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);
  void Gray16Row(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);
  void Rgb555Row(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);
  // 8-bit RGB without extra samples: the stored bytes as they are.
  void PackedRgbRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);
  void RgbRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);
  void Rgb16Row(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);
  void PaletteRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);
  void CmykRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);
  void YCbCrRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);
  void LabRow(std::uint32_t width, std::uint8_t* pixels, std::uint8_t* alpha);

  const TPxTiffLayout& layout_;
  TPxPixelFormat format_;
  bool bigEndian_;
  TPxIOParams* params_;
  bool invertBilevel_ = false;
  const std::uint8_t* stored_ = nullptr;
  std::vector<std::uint16_t> samples_;
  std::vector<std::uint8_t> colour_;  // three bytes per pixel for ConvertColorRow
  TConvert convert_ = nullptr;
};
