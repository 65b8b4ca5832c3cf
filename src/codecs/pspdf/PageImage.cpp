/*
 * Turns a bitmap into the samples, colour space, decode array and filter that a PostScript or PDF
 * page image needs. TPxPageImage's constructor picks the page colour, may swap DCT for Flate, and
 * may point source_ at an 8-bit gray or RGB copy; the naming methods and WriteSamples all read
 * that choice. WriteSamples sends DCT data through the JPEG writer and every other image row by
 * row through RowCompressor, with blue, green, red rows reordered. PageDataLossReason tells before
 * writing whether a page would keep every pixel byte.
 */
#include "codecs/pspdf/PageImage.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "codecs/jpeg/Jpeg.h"
#include "codecs/tiff/TiffDeflate.h"
#include "codecs/tiff/TiffLzw.h"

namespace {

constexpr double kPointsPerInch = 72;
constexpr int kZlibDefaultLevel = 1;  // as TiffZipLevel: zlib's default
constexpr int kPaletteEntries = 256;
constexpr double kMillionths = 1e6;

// Pixels to points at 72 per inch: 300 pixels at 150 dpi make 144 points, and a resolution of zero
// or less counts as 72, so each pixel is one point.
double Points(int pixels, int dpi) {
  return pixels * kPointsPerInch / (dpi > 0 ? dpi : kPointsPerInch);
}

// Flate or LZW over the rows of one image.
class RowCompressor {
 public:
  RowCompressor(TPxStream& out, TPxPageCompression compression) : out_(out) {
    // Every compression but LZW gets the deflate writer; DCT data never comes here, as
    // WriteSamples sends it to WriteDct.
    if (compression != pcLzw) deflate_.emplace(out, kZlibDefaultLevel);
  }
  bool Put(std::span<const std::uint8_t> row) {
    return deflate_ ? deflate_->WriteRow(row) : TiffLzwEncode(row, out_, lzw_);
  }
  bool Finish() { return deflate_ ? deflate_->Finish() : TiffLzwEncode({}, out_, lzw_); }

 private:
  TPxStream& out_;
  std::optional<TPxTiffDeflateWriter> deflate_;
  TPxLzwState lzw_;
};

// The samples of row y: blue, green, red pixels turned into red, green,
// blue in `buffer`, every other format as stored.
std::span<const std::uint8_t> SampleRow(const TPxBitmap& bitmap, const std::uint8_t* row,
                                        std::vector<std::uint8_t>& buffer) {
  const auto bytes = static_cast<std::size_t>(bitmap.PixelBytesPerRow());
  if (bitmap.PixelFormat() != px24RGB) return {row, bytes};
  buffer.resize(bytes);
  // Swaps the first and third byte of each three-byte pixel: bytes 10, 20, 30 become 30, 20, 10.
  for (std::size_t i = 0; i + 2 < bytes; i += 3) {
    buffer[i] = row[i + 2];
    buffer[i + 1] = row[i + 1];
    buffer[i + 2] = row[i];
  }
  return buffer;
}

void CompressRows(TPxStream& out, const TPxBitmap& bitmap, TPxPageCompression compression,
                  TPxIOProgress& progress) {
  RowCompressor compressor(out, compression);
  std::vector<std::uint8_t> buffer;
  progress.StartRows(bitmap.Height());
  // The loop stops once progress reports aborting, from a failure here or from outside, and Finish
  // is then skipped as well.
  for (int y = 0; y < bitmap.Height() && !progress.IsAborting(); ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    if (row == nullptr) return progress.Fail("row " + std::to_string(y) + " of the image cannot be read");
    if (!compressor.Put(SampleRow(bitmap, row, buffer))) return progress.FailWrite(out);
    progress.RowDone(y + 1);
  }
  if (!progress.IsAborting() && !compressor.Finish()) progress.FailWrite(out);
}

// A JPEG image of the JPEG settings of the record, without its markers.
void WriteDct(TPxStream& out, const TPxBitmap& bitmap, bool gray, const TPxIOParams& params,
              TPxIOProgress& progress) {
  // A fresh record carries only the JPEG settings, and the colour space follows the page colour:
  // gray pages as gray, all others as YCbCr.
  TPxIOParams jpeg;
  jpeg.JpegQuality = params.JpegQuality;
  jpeg.JpegDctMethod = params.JpegDctMethod;
  jpeg.JpegSubsampling = params.JpegSubsampling;
  jpeg.JpegOptimalHuffman = params.JpegOptimalHuffman;
  jpeg.JpegSmoothing = params.JpegSmoothing;
  jpeg.JpegColorSpace = gray ? jcsGray : jcsYCbCr;
  WriteJpegStream(out, bitmap, jpeg, progress);
}

// Red, green, blue of all 256 entries as a hexadecimal string, in lines.
std::string PaletteHex(const TPxBitmap& bitmap) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr int kEntriesPerLine = 16;
  std::string text = "<";
  for (int i = 0; i < kPaletteEntries; ++i) {
    TPxRGB entry;
    bitmap.GetPaletteEntry(i, entry);
    // Sixteen entries of six hex digits go on each line: red 255, green 0, blue 16 becomes FF0010.
    if (i > 0 && i % kEntriesPerLine == 0) text += '\n';
    for (std::uint8_t b : {entry.r, entry.g, entry.b}) {
      text += kDigits[b >> 4];
      text += kDigits[b & 15];
    }
  }
  return text + ">";
}

// The pixel formats the constructor can write without making a copy in another format.
bool KeepsEveryByte(TPxPixelFormat format) {
  return format == px1g || format == px8g || format == px8p || format == px24RGB ||
         format == pxCMYK;
}

}  // namespace

TPxPageSize PageSizeOf(const TPxBitmap& bitmap, const TPxIOParams& params) {
  return {Points(bitmap.Width(), params.DpiX), Points(bitmap.Height(), params.DpiY)};
}

std::string RealText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string result(text);
  // Trailing zeros go, then a bare point: 144.0 prints as 144.000000, then 144., then 144.
  result.erase(result.find_last_not_of('0') + 1);
  if (result.back() == '.') result.pop_back();
  return result;
}

std::string PageLengthText(double points) {
  // One millionth below the next millionth up: 144 gives 143.999999, and 144.5000004 gives 144.5.
  return RealText((std::ceil(points * kMillionths) - 1) / kMillionths);
}

TPxPageImage::TPxPageImage(const TPxBitmap& bitmap, TPxPageCompression compression)
    : source_(&bitmap), compression_(compression) {
  // pxNone keeps the bitmap's own pixels; any other value names the format of the copy.
  TPxPixelFormat copyAs = pxNone;
  switch (bitmap.PixelFormat()) {
    case px1g:
      colour_ = TPxPageColour::Gray;
      // 1-bit gray is written with Flate even when DCT is asked for, so Compression can differ
      // from the value passed in.
      if (compression_ == pcDct) compression_ = pcFlate;
      break;
    case px8g:
      colour_ = TPxPageColour::Gray;
      break;
    case px16g:
    case px32f:
      colour_ = TPxPageColour::Gray;
      copyAs = px8g;
      break;
    case px8p:
    case pxCMYK:
      // A JPEG image holds these as colour.
      colour_ = compression_ == pcDct ? TPxPageColour::Rgb
                : bitmap.PixelFormat() == px8p ? TPxPageColour::Indexed
                                               : TPxPageColour::Cmyk;
      // With DCT, palette and CMYK images are copied as RGB, which matches the Rgb colour chosen
      // just above.
      if (compression_ == pcDct) copyAs = px24RGB;
      break;
    case px24RGB:
      break;
    default:
      // Any other format except px24RGB is copied as RGB and keeps the default Rgb colour.
      copyAs = px24RGB;
      break;
  }
  if (copyAs == pxNone) return;
  converted_.Assign(bitmap);
  converted_.SetPixelFormat(copyAs);
  // source_ now points at a member of this object, so a copy of the object would still read the
  // old one's converted_.
  source_ = &converted_;
}

std::string TPxPageImage::ColourSpace() const {
  switch (colour_) {
    case TPxPageColour::Gray:
      return "/DeviceGray";
    case TPxPageColour::Indexed:
      return "[/Indexed /DeviceRGB " + std::to_string(kPaletteEntries - 1) + " " + PaletteHex(*source_) + "]";
    case TPxPageColour::Cmyk:
      return "/DeviceCMYK";
    default:
      return "/DeviceRGB";
  }
}

std::string TPxPageImage::DecodeArray() const {
  switch (colour_) {
    case TPxPageColour::Indexed:
      return "[0 " + std::to_string(kPaletteEntries - 1) + "]";
    case TPxPageColour::Cmyk:
      return "[1 0 1 0 1 0 1 0]";  // the bitmap stores each ink inverted
    case TPxPageColour::Rgb:
      return "[0 1 0 1 0 1]";
    default:
      return "[0 1]";
  }
}

std::string_view TPxPageImage::FilterName() const {
  switch (compression_) {
    case pcDct:
      return "/DCTDecode";
    case pcLzw:
      return "/LZWDecode";
    default:
      return "/FlateDecode";
  }
}

void TPxPageImage::WriteSamples(TPxStream& out, const TPxIOParams& params,
                                TPxIOProgress& progress) const {
  // An empty source fails the write before any sample goes out.
  if (source_->IsEmpty()) return progress.Fail("not enough memory for a copy of the image");
  if (compression_ == pcDct) {
    WriteDct(out, *source_, colour_ == TPxPageColour::Gray, params, progress);
  } else {
    CompressRows(out, *source_, compression_, progress);
  }
}

void WriteAlphaSamples(TPxStream& out, const TPxBitmap& alpha, TPxIOProgress& progress) {
  CompressRows(out, alpha, pcFlate, progress);
}

bool IsPageCompression(int value) { return value == pcFlate || value == pcDct || value == pcLzw; }

std::string PageDataLossReason(int compression, const TPxBitmap& image) {
  if (!IsPageCompression(compression))
    return "page compression " + std::to_string(compression) + " is not known";
  const TPxPixelFormat format = image.PixelFormat();
  if (!KeepsEveryByte(format))
    return std::string("a page holds 8-bit samples, not the image's ") + PixelFormatName(format);
  // 1-bit images pass with DCT because the constructor writes them with Flate.
  if (compression == pcDct && format != px1g) return "DCT compression changes pixel bytes";
  return {};
}
