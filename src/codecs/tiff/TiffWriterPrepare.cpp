/*
 * PrepareTiffPage turns the caller's bitmap and the record's requested settings into a
 * TPxTiffPage. It picks the pixels to write (the caller's bitmap, or a mono or 24-bit working copy
 * in page.copy), quantizes single-sample pages of 2 to 8 or 16 bits, and reconciles the record's
 * photometric, depth and samples. It then derives the page's photometric, depth, compression tag,
 * fill order, sample count and predictor. The steps run in a fixed order because each reads what
 * earlier ones chose: whether a quantizer exists shapes the photometric, and the compression
 * decides whether alpha is written. JPEG pages take their own path.
 */
#include "codecs/tiff/TiffWriterPrepare.h"

#include <algorithm>

#include "bitmap/Mask.h"
#include "codecs/common/RgbSource.h"
#include "codecs/common/TwoColour.h"
#include "codecs/tiff/TiffLzw.h"
#include "codecs/tiff/TiffTags.h"
#include "io/IOParams.h"

namespace {

constexpr int kMaxPaletteColours = 256;

// The bitmap's alpha channel, or null; reading it creates nothing.
const TPxBitmap* AlphaOf(const TPxBitmap& bitmap) {
  // const_cast is needed only because AlphaChannel is not const; HasAlphaChannel is checked first.
  return bitmap.HasAlphaChannel() ? const_cast<TPxBitmap&>(bitmap).AlphaChannel() : nullptr;
}

// Scans the whole alpha channel. No channel counts as opaque.
bool AlphaIsOpaque(const TPxBitmap& bitmap) {
  const TPxBitmap* alpha = AlphaOf(bitmap);
  if (alpha == nullptr) return true;
  for (int y = 0; y < alpha->Height(); ++y) {
    const std::uint8_t* row = alpha->Scanline(y);
    if (std::any_of(row, row + alpha->Width(), [](std::uint8_t a) { return a != kMaskOpaque; }))
      return false;
  }
  return true;
}

// Formats written as they are stored; every other one goes through px24RGB.
bool KeepsOwnFormat(TPxPixelFormat format, const TPxIOParams& p) {
  switch (format) {
    case px24RGB:
    case pxCMYK:
    case pxRGB48: return true;
    case px8g: return p.SamplesPerPixel == 1 && p.BitsPerSample == 8;
    case px16g: return p.SamplesPerPixel == 1 && p.BitsPerSample == 16;
    default: return false;
  }
}

// 1-bit single-sample pages go through MonoSource into page.copy, and the palette it fills is
// discarded. Formats kept as stored use the caller's bitmap. Anything else is converted into
// page.copy as 24-bit.
void ChoosePixels(const TPxBitmap& bitmap, const TPxIOParams& p, TPxTiffPage& page) {
  if (p.BitsPerSample == 1 && p.SamplesPerPixel == 1) {
    TPxMonoPalette unused;
    page.bitmap = &MonoSource(bitmap, page.copy, unused);
  } else if (KeepsOwnFormat(bitmap.PixelFormat(), p)) {
    page.bitmap = &bitmap;
  } else {
    page.bitmap = &RgbSource(bitmap, page.copy);
  }
}

// True for one sample of 2 to 8 bits, or 16 bits.
bool IsQuantized(const TPxIOParams& p) {
  return p.SamplesPerPixel == 1 &&
         ((p.BitsPerSample > 1 && p.BitsPerSample <= 8) || p.BitsPerSample == 16);
}

void Quantize(TPxIOParams& p, TPxTiffPage& page) {
  // Example: 4 bits give 16 colours, while 16 bits give 65536, capped at 256. The inner min keeps
  // the shift within range.
  const int colours = std::min(1 << std::min(p.BitsPerSample, 16), kMaxPaletteColours);
  page.palette.resize(static_cast<std::size_t>(colours));
  page.quantizer = std::make_unique<TPxQuantizer>(*page.bitmap, colours, page.palette.data());
  // Any compression other than LZW, PackBits or tcZip becomes tcNone for quantized pages.
  if (p.TiffCompression != tcLzw && p.TiffCompression != tcPackBits && p.TiffCompression != tcZip)
    p.TiffCompression = tcNone;
  if (page.quantizer->IsGray()) {
    p.TiffPhotometric = tpBlackIsZero;
  } else {
    p.TiffPhotometric = tpPalette;
    if (p.BitsPerSample == 16) p.BitsPerSample = 8;
  }
}

void SetRgb(TPxIOParams& p, int bits) {
  p.SamplesPerPixel = 3;
  p.BitsPerSample = bits;
  p.TiffPhotometric = tpRgb;
}

// The order matters. A pxRGB48 bitmap is set to 3 samples of 16 bits, the next rule lowers any
// depth above 8 with several samples to 8, and the later SetRgb(p, 16) restores 16. CMYK bitmaps
// are forced to 4 × 8 bits last, overriding all else.
void Normalise(TPxIOParams& p, TPxPixelFormat format) {
  if (p.TiffPhotometric == tpPalette && p.SamplesPerPixel > 1) p.TiffPhotometric = tpRgb;
  if (format == pxRGB48) SetRgb(p, 16);
  if (p.BitsPerSample > 8 && p.SamplesPerPixel != 1) SetRgb(p, 8);
  // A photometric at or below tpBlackIsZero with 3 × 8 bits becomes RGB.
  if (p.TiffPhotometric <= tpBlackIsZero && p.BitsPerSample == 8 && p.SamplesPerPixel == 3)
    p.TiffPhotometric = tpRgb;
  if (p.TiffPhotometric == tpRgb && p.SamplesPerPixel == 1 && p.BitsPerSample == 1)
    p.TiffPhotometric = tpBlackIsZero;
  if (p.TiffPhotometric == tpYCbCr && p.TiffCompression != tcJpeg) p.TiffPhotometric = tpRgb;
  if (p.TiffPhotometric == tpRgb && p.SamplesPerPixel > 3) p.SamplesPerPixel = 3;
  if (format == pxRGB48) SetRgb(p, 16);
  if (format == pxCMYK) {
    p.SamplesPerPixel = 4;
    p.BitsPerSample = 8;
    p.TiffPhotometric = tpCmyk;
  }
}

// White-is-zero and black-is-zero both become the BlackIsZero tag. CMYK also forces 4 samples on
// the record.
std::uint16_t PhotometricOf(TPxIOParams& p) {
  switch (p.TiffPhotometric) {
    case tpWhiteIsZero:
    case tpBlackIsZero: return kTiffBlackIsZero;
    case tpPalette: return kTiffPalette;
    case tpCmyk: p.SamplesPerPixel = 4; return kTiffSeparated;
    case tpCieLab: return kTiffCieLab;
    default: return kTiffRgb;
  }
}

// Keeps the photometric value within what the pixels can be written as.
void FitPhotometric(TPxIOParams& p, TPxTiffPage& page) {
  const TPxPixelFormat format = page.bitmap->PixelFormat();
  if (format == px1g || format == px8g || format == px16g) {
    page.photometric = kTiffBlackIsZero;
  } else if (format == px24RGB && page.quantizer == nullptr &&
             (page.photometric == kTiffBlackIsZero || page.photometric == kTiffPalette)) {
    page.photometric = kTiffRgb;
    p.TiffPhotometric = tpRgb;
  }
}

// px24RGB gray and palette pages take the record's (quantized) depth, for example 4 for a
// 16-colour palette; RGB and the remaining formats use 8.
int BitsOf(const TPxIOParams& p, const TPxTiffPage& page) {
  switch (page.bitmap->PixelFormat()) {
    case px1g: return 1;
    case px16g:
    case pxRGB48: return 16;
    case px24RGB:
      return page.photometric == kTiffBlackIsZero || page.photometric == kTiffPalette
                 ? p.BitsPerSample
                 : 8;
    default: return 8;
  }
}

// tcZip and tcDeflate both give the Deflate tag. G3 2D also marks the page two-dimensional, and
// LZW pages get their encoder here.
std::uint16_t CompressionTagOf(const TPxIOParams& p, TPxTiffPage& page) {
  switch (p.TiffCompression) {
    case tcCcittHuffman: return kTiffCompressCcittRle;
    case tcG3Fax1D: return kTiffCompressCcittT4;
    case tcG3Fax2D: page.t4TwoDimensional = true; return kTiffCompressCcittT4;
    case tcG4Fax: return kTiffCompressCcittT6;
    case tcLzw:
      page.lzw = ChooseLzwCodec(p.TiffLzwCompress, LzwCodecs().tiffCompress, TiffLzwEncode);
      return kTiffCompressLzw;
    case tcPackBits: return kTiffCompressPackBits;
    case tcZip:
    case tcDeflate: return kTiffCompressDeflate;
    default: return kTiffCompressNone;
  }
}

// The caller's bitmap is copied first so it stays unchanged. Every byte of each row is inverted,
// including the row's padding bits.
void InvertMono(TPxTiffPage& page) {
  if (page.bitmap != &page.copy) {
    page.copy.Assign(*page.bitmap);
    page.bitmap = &page.copy;
  }
  for (int y = 0; y < page.copy.Height(); ++y) {
    std::uint8_t* row = page.copy.Scanline(y);
    std::transform(row, row + page.copy.RowLength(), row,
                   [](std::uint8_t b) { return static_cast<std::uint8_t>(~b); });
  }
}

// CCITT is kept only for 1-bit pixels; otherwise the page falls back to no compression and clears
// the 2D flag. For CCITT, every bit is inverted while the photometric becomes WhiteIsZero, so the
// pixels read back the same.
void ChooseCompression(const TPxIOParams& p, TPxTiffPage& page) {
  page.compression = CompressionTagOf(p, page);
  if (!page.IsCcitt()) return;
  if (page.bitmap->PixelFormat() != px1g) {
    page.compression = kTiffCompressNone;
    page.t4TwoDimensional = false;
    return;
  }
  page.photometric = kTiffWhiteIsZero;
  InvertMono(page);
}

// An alpha sample is added only for RGB px24RGB pages stored uncompressed, LZW or PackBits, and
// only when the caller's alpha is not fully opaque.
void ChooseSamples(const TPxBitmap& bitmap, TPxTiffPage& page) {
  const TPxPixelFormat format = page.bitmap->PixelFormat();
  if (format == px1g || page.photometric == kTiffBlackIsZero || page.photometric == kTiffPalette) {
    page.samples = 1;
  } else if (page.photometric == kTiffSeparated) {
    page.samples = 4;
  } else {
    page.samples = 3;
  }
  const bool alphaCompression = page.compression == kTiffCompressNone ||
                                page.compression == kTiffCompressLzw ||
                                page.compression == kTiffCompressPackBits;
  if (format == px24RGB && page.photometric == kTiffRgb && alphaCompression &&
      !AlphaIsOpaque(bitmap)) {
    page.samples = 4;
    page.alphaChannel = AlphaOf(bitmap);
  }
}

bool IsJpeg(const TPxIOParams& p) {
  return p.TiffCompression == tcOldJpeg || p.TiffCompression == tcJpeg;
}

// JPEG pages: 8-bit samples in the photometric of the JPEG colour space,
// encoded from a 24-bit copy of any bitmap.
void PrepareJpegPage(const TPxBitmap& bitmap, TPxIOParams& p, TPxTiffPage& page) {
  constexpr std::uint8_t kColorSpaceBits = 0x7F;
  page.bitmap = &RgbSource(bitmap, page.copy);
  page.compression = p.TiffCompression == tcJpeg ? kTiffCompressJpeg : kTiffCompressOldJpeg;
  page.jpegColorSpace = p.TiffJpegColorSpace & kColorSpaceBits;
  page.bitsPerSample = 8;
  switch (page.jpegColorSpace) {
    case jcsGray:
      page.photometric = kTiffBlackIsZero;
      page.samples = 1;
      p.TiffPhotometric = tpBlackIsZero;
      break;
    case jcsYCbCr:
      page.photometric = kTiffYCbCr;
      page.samples = 3;
      p.TiffPhotometric = tpYCbCr;
      break;
    case jcsCmyk:
      page.photometric = kTiffSeparated;
      page.samples = 4;
      p.TiffPhotometric = tpCmyk;
      break;
    default:
      page.jpegColorSpace = jcsRgb;
      page.photometric = kTiffRgb;
      page.samples = 3;
      p.TiffPhotometric = tpRgb;
      break;
  }
  p.BitsPerSample = 8;
  p.SamplesPerPixel = page.samples;
}

}  // namespace

// Rounds the row's bit count up to whole bytes. Example: width 10 at 4 bits and 1 sample gives (40
// + 7) / 8 = 5.
std::size_t TPxTiffPage::RowBytes() const {
  return (static_cast<std::size_t>(Width()) * bitsPerSample * samples + 7) / 8;
}

void PrepareTiffPage(const TPxBitmap& bitmap, TPxIOParams& p, TPxTiffPage& page) {
  if (IsJpeg(p)) return PrepareJpegPage(bitmap, p, page);
  ChoosePixels(bitmap, p, page);
  // An empty bitmap leaves the page half-decided; WritePage checks for this and fails.
  if (page.bitmap->IsEmpty()) return;
  if (IsQuantized(p)) Quantize(p, page);
  Normalise(p, page.bitmap->PixelFormat());
  page.photometric = PhotometricOf(p);
  FitPhotometric(p, page);
  page.bitsPerSample = BitsOf(p, page);
  if (page.bitmap->PixelFormat() == px24RGB && page.bitsPerSample == 8) p.BitsPerSample = 8;
  ChooseCompression(p, page);
  page.fillOrder = p.TiffFillOrder == 2 ? 2 : 1;
  page.zipLevel = p.TiffZipLevel;
  ChooseSamples(bitmap, page);
  // The predictor is used only on opaque 8-bit RGB px24RGB pages with LZW, which is the case
  // RgbRow differences.
  page.predictor = page.compression == kTiffCompressLzw && p.BitsPerSample == 8 &&
                   (p.SamplesPerPixel == 1 || p.SamplesPerPixel == 3) &&
                   page.bitmap->PixelFormat() == px24RGB && page.photometric == kTiffRgb &&
                   AlphaIsOpaque(bitmap);
}
