#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// How an image becomes the image data of one page of a PostScript or PDF
// file.

// PsCompression and PdfCompression values.
enum TPxPageCompression : std::uint8_t {
  pcFlate = 0,  // zlib, lossless
  pcDct = 1,    // JPEG, lossy (1-bit images stay Flate)
  pcLzw = 2,    // LZW, lossless; the only lossless one PostScript Level 2 knows
};

enum class TPxPageColour { Gray, Rgb, Indexed, Cmyk };

// The page's size in points (1/72 inch) at the record's resolution; 72 dots
// per inch where the record has none.
struct TPxPageSize {
  double width = 0;
  double height = 0;
};
TPxPageSize PageSizeOf(const TPxBitmap& bitmap, const TPxIOParams& params);

// A real number as PostScript and PDF write it: six decimals at most, no
// exponent, no trailing zeros.
std::string RealText(double value);
// A page's width or height: the largest number of six decimals below
// `points`. At the image's resolution such a page and the image drawn on it
// span a whisker less than the image's pixels, so that renderers that round
// the page's and the image's pixels up keep every pixel as it is.
std::string PageLengthText(double points);

// The image's samples as a page holds them: 1-bit and 8-bit gray, palette
// indexes, CMYK and RGB as they are; any other pixel format as an 8-bit
// gray or RGB copy.
class TPxPageImage {
 public:
  TPxPageImage(const TPxBitmap& bitmap, TPxPageCompression compression);
  TPxPageImage(const TPxPageImage&) = delete;
  TPxPageImage& operator=(const TPxPageImage&) = delete;

  int Width() const { return source_->Width(); }
  int Height() const { return source_->Height(); }
  TPxPageColour Colour() const { return colour_; }
  int BitsPerComponent() const { return source_->PixelFormat() == px1g ? 1 : 8; }
  // What the data is written with: DCT only for 8-bit gray and colour.
  TPxPageCompression Compression() const { return compression_; }
  // How PostScript and PDF name the samples: the colour space (an indexed
  // one holds all 256 entries, those past the bitmap's palette black, as the
  // bitmap shows them), the decode array, and the filter of the data.
  std::string ColourSpace() const;
  std::string DecodeArray() const;
  std::string_view FilterName() const;

  // Writes the compressed samples, top row first, to `out`. The record
  // gives the JPEG settings for DCT. A failure sets Aborting.
  void WriteSamples(TPxStream& out, const TPxIOParams& params, TPxIOProgress& progress) const;

 private:
  const TPxBitmap* source_;
  TPxBitmap converted_;
  TPxPageColour colour_ = TPxPageColour::Rgb;
  TPxPageCompression compression_;
};

// Writes an alpha channel as 8-bit gray samples, Flate-compressed.
void WriteAlphaSamples(TPxStream& out, const TPxBitmap& alpha, TPxIOProgress& progress);

// Whether `value` names a page compression.
bool IsPageCompression(int value);

// Why a page of `image` written with `compression` would not hold every
// pixel byte of it; empty when it would.
std::string PageDataLossReason(int compression, const TPxBitmap& image);
