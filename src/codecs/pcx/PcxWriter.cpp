/*
 * Writes a bitmap as a PCX image. The depth taken from the record chooses the layout: a two-colour
 * single plane, packed 4-bit or 8-bit indices from a colour quantizer, or three 8-bit planes for
 * 24-bit colour. Write checks the size and the depth and sizes the line buffers that all rows
 * share. One of three depth paths then fills the header, writes it, and sends each row plane by
 * plane through PutLine, either raw and padded or run-length encoded. 8-bit output ends with a
 * marker byte and the full palette, and failures go to the progress record.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/Endian.h"
#include "bitmap/Quantizer.h"
#include "codecs/common/RgbSource.h"
#include "codecs/common/TwoColour.h"
#include "codecs/pcx/Pcx.h"
#include "codecs/pcx/PcxRle.h"

namespace {

constexpr int kMaxPlanes = 3;
constexpr int kMaxSide = 0x10000;
constexpr std::int64_t kMaxBytesPerLine = 0xFFFF;
constexpr std::uint16_t kPaletteInfoColour = 1;
constexpr std::size_t kColoursOffset = 16;
constexpr std::size_t kPlanesOffset = 65;
constexpr std::size_t kBytesPerLineOffset = 66;
constexpr std::size_t kPaletteInfoOffset = 68;

// A 1-bit sample gives depth 1 whatever the sample count. Otherwise the bits multiply by the
// samples, for example 8 bits times 3 samples gives 24.
int DepthOf(const TPxIOParams& p) {
  return p.BitsPerSample == 1 ? 1 : p.BitsPerSample * p.SamplesPerPixel;
}

// Out-of-range resolutions are clamped to fit the 16-bit header field, for example -5 becomes 0
// and 70000 becomes 65535.
std::uint16_t Dpi16(int dpi) { return static_cast<std::uint16_t>(std::clamp(dpi, 0, 0xFFFF)); }

// A px24RGB copy of the bitmap, or the bitmap itself when it is one.
TPxRGB PixelAt(const std::uint8_t* row, int x) {
  return TPxRGB{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
}

class TPcxWriter {
 public:
  // The header's extents and resolutions are set here, while size and depth are checked only
  // later, in Write.
  TPcxWriter(TPxStream& stream, const TPxBitmap& bitmap, const TPxIOParams& p,
             TPxIOProgress& progress)
      : stream_(stream),
        bitmap_(bitmap),
        progress_(progress),
        depth_(DepthOf(p)),
        runLength_(p.PcxCompression != 0),
        width_(bitmap.Width()),
        height_(bitmap.Height()) {
    header_.version = p.PcxVersion;
    header_.encoding = runLength_ ? 1 : 0;
    header_.xMax = static_cast<std::uint16_t>(width_ - 1);
    header_.yMax = static_cast<std::uint16_t>(height_ - 1);
    header_.dpiX = Dpi16(p.DpiX);
    header_.dpiY = Dpi16(p.DpiY);
    header_.paletteInfo = depth_ == 24 ? 0 : kPaletteInfoColour;
  }

  void Write() {
    const auto w = static_cast<std::int64_t>(width_);
    // Data bytes per plane line: width 13 gives 2 at depth 1, 7 at depth 4, and 13 at depth 8 or
    // per 24-bit plane. bytesPerLine then rounds up to even, so 7 becomes 8.
    dataBytes_ = depth_ == 1 ? (w + 7) / 8 : depth_ == 4 ? (w + 1) / 2 : w;
    const std::int64_t bytesPerLine = dataBytes_ + dataBytes_ % 2;
    if (bitmap_.IsEmpty()) {
      progress_.Fail("PCX: there is no image to write");
      return;
    }
    // kMaxSide still fits the header because xMax and yMax store width - 1 and height - 1.
    if (width_ > kMaxSide || height_ > kMaxSide || bytesPerLine > kMaxBytesPerLine) {
      progress_.Fail("PCX: a " + std::to_string(width_) + " x " + std::to_string(height_) +
                     " image is larger than the format allows");
      return;
    }
    if (depth_ != 1 && depth_ != 4 && depth_ != 8 && depth_ != 24) {
      progress_.Fail("PCX: " + std::to_string(depth_) + " bits per pixel cannot be written");
      return;
    }
    // encoded_ covers the worst case for EncodePcxLine: two bytes for each data byte when every
    // byte needs a flag, plus the padding byte.
    header_.bytesPerLine = static_cast<std::uint16_t>(bytesPerLine);
    line_.assign(static_cast<std::size_t>(bytesPerLine), 0);
    encoded_.assign(2 * line_.size() + 1, 0);
    switch (depth_) {
      case 1: WriteMono(); break;
      case 24: WriteRgb(); break;
      default: WriteIndexed(); break;
    }
  }

 private:
  // All output goes through here, so a short write is reported to the progress record and the
  // caller stops.
  bool Put(const void* data, std::size_t n) {
    if (stream_.Write(data, n)) return true;
    progress_.FailWrite(stream_);
    return false;
  }

  bool PutHeader() {
    std::uint8_t bytes[TPxPcxHeader::kSize];
    header_.Write(bytes);
    return Put(bytes, sizeof bytes);
  }

  // One plane line of the data bytes source[offset + stride * k].
  bool PutLine(const std::uint8_t* source, std::size_t stride, std::size_t offset) {
    // Raw lines are copied into line_ and written at the full bytesPerLine; the padding byte past
    // count stays 0 from the assign in Write. Encoded lines write only the bytes the encoder
    // produced.
    const auto count = static_cast<std::size_t>(dataBytes_);
    if (runLength_)
      return Put(encoded_.data(), EncodePcxLine(encoded_.data(), source, count, stride, offset));
    for (std::size_t k = 0; k < count; ++k) line_[k] = source[offset + stride * k];
    return Put(line_.data(), line_.size());
  }

  template <typename RowFunction>
  void ForEachRow(RowFunction writeRow) {
    // Progress is counted before each row. The loop stops on an abort or when writeRow reports a
    // failed write.
    progress_.StartRows(height_);
    for (int y = 0; y < height_; ++y) {
      progress_.RowDone(y);
      if (progress_.IsAborting() || !writeRow(y)) return;
    }
  }

  void WriteMono() {
    TPxBitmap scratch;
    TPxMonoPalette palette;
    const TPxBitmap& mono = MonoSource(bitmap_, scratch, palette);
    // An empty result means the two-colour copy could not be allocated.
    if (mono.IsEmpty()) {
      progress_.FailAllocation("PCX", width_, height_);
      return;
    }
    header_.bitsPerPixel = 1;
    header_.planes = 1;
    // The two palette colours fill the first two entries of the header's colour table.
    header_.colours[0] = palette[0];
    header_.colours[1] = palette[1];
    if (!PutHeader()) return;
    ForEachRow([&](int y) { return PutLine(mono.Scanline(y), 1, 0); });
  }

  void WriteRgb() {
    TPxBitmap copy;
    const TPxBitmap& source = RgbSource(bitmap_, copy);
    header_.bitsPerPixel = 8;
    header_.planes = 3;
    if (!PutHeader()) return;
    // The bitmap stores blue, green, red; the planes are red, green, blue.
    ForEachRow([&](int y) {
      const std::uint8_t* row = source.Scanline(y);
      // Each scanline becomes three plane lines, red first, by taking every third byte starting at
      // offsets 2, 1 and 0.
      return PutLine(row, 3, 2) && PutLine(row, 3, 1) && PutLine(row, 3, 0);
    });
  }

  void WriteIndexed() {
    TPxBitmap copy;
    const TPxBitmap& source = RgbSource(bitmap_, copy);
    // 4-bit output quantizes to the header's colour table; 8-bit output quantizes to the full
    // palette that is written after the rows.
    const int colours = depth_ == 4 ? kPcxHeaderColours : kPcxPaletteColours;
    std::vector<TPxRGB> palette(kPcxPaletteColours);
    const TPxQuantizer quantizer(source, colours, palette.data());
    header_.bitsPerPixel = static_cast<std::uint8_t>(depth_);
    header_.planes = 1;
    if (depth_ == 4) std::copy_n(palette.begin(), kPcxHeaderColours, header_.colours.begin());
    if (!PutHeader()) return;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(dataBytes_));
    ForEachRow([&](int y) {
      const std::uint8_t* row = source.Scanline(y);
      // The indices are cleared for each row because 4-bit indices are ORed in.
      std::fill(indices.begin(), indices.end(), 0);
      for (int x = 0; x < width_; ++x) {
        const auto index = static_cast<std::uint8_t>(quantizer.ColourIndex(PixelAt(row, x)));
        if (depth_ == 8) {
          indices[x] = index;
        } else {
          // Even pixels take the high nibble, so indices 5 then 9 pack to 0x59.
          indices[x / 2] |= x % 2 == 0 ? index << 4 : index;
        }
      }
      return PutLine(indices.data(), 1, 0);
    });
    // The trailing palette is skipped when the row loop was aborted.
    if (depth_ == 8 && !progress_.IsAborting()) PutPalette(palette);
  }

  void PutPalette(const std::vector<TPxRGB>& palette) {
    // The palette is written as the marker byte, then red, green and blue for each of the
    // kPcxPaletteColours entries.
    std::vector<std::uint8_t> bytes{kPcxPaletteMarker};
    for (const TPxRGB& c : palette) bytes.insert(bytes.end(), {c.r, c.g, c.b});
    Put(bytes.data(), bytes.size());
  }

  TPxStream& stream_;
  const TPxBitmap& bitmap_;
  TPxIOProgress& progress_;
  const int depth_;
  const bool runLength_;
  const int width_;
  const int height_;
  TPxPcxHeader header_;
  std::int64_t dataBytes_ = 0;
  std::vector<std::uint8_t> line_;
  std::vector<std::uint8_t> encoded_;
};

}  // namespace

void TPxPcxHeader::Write(std::uint8_t* out) const {
  // All kSize bytes are zeroed first, so any field not stored below stays 0. The 16-bit fields are
  // little-endian.
  std::memset(out, 0, kSize);
  out[0] = manufacturer;
  out[1] = version;
  out[2] = encoding;
  out[3] = bitsPerPixel;
  StoreLE16(out + 4, xMin);
  StoreLE16(out + 6, yMin);
  StoreLE16(out + 8, xMax);
  StoreLE16(out + 10, yMax);
  StoreLE16(out + 12, dpiX);
  StoreLE16(out + 14, dpiY);
  std::uint8_t* table = out + kColoursOffset;
  for (const TPxRGB& c : colours) {
    *table++ = c.r;
    *table++ = c.g;
    *table++ = c.b;
  }
  out[kPlanesOffset] = planes;
  StoreLE16(out + kBytesPerLineOffset, bytesPerLine);
  StoreLE16(out + kPaletteInfoOffset, paletteInfo);
}

void WritePcxStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress) {
  // This caps the caller's own record at three samples, so 8-bit four-sample input is written as
  // 24-bit colour.
  parameters.SamplesPerPixel = std::min(parameters.SamplesPerPixel, kMaxPlanes);
  TPcxWriter(stream, bitmap, parameters, progress).Write();
}
