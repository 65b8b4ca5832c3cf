/*
 * Writes a bitmap as a BMP stream. TBmpWriter picks 1, 4, 8, 24 or 32 bits per pixel from the
 * parameters and writes provisional file and info (or core) headers. It then writes any palette
 * and the rows bottom first, and at the end seeks back to rewrite the headers with the bit count,
 * sizes and pixel offset. Indexed rows come from the bitmap's own indices or a quantizer and may
 * be run-length coded. Failures are reported on the progress object, and after an abort the
 * headers are not completed.
 */
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "bitmap/Quantizer.h"
#include "codecs/bmp/Bmp.h"
#include "codecs/bmp/BmpHeaders.h"
#include "codecs/bmp/BmpRle.h"
#include "codecs/common/Resolution.h"
#include "codecs/common/RgbSource.h"
#include "codecs/common/TwoColour.h"

namespace {

// BmpVersion 2 writes the core header with 16-bit sides, and 3 writes the info header at its OS/2
// size; other values write the standard info header.
constexpr int kCoreVersion = 2;
constexpr int kOs2Version = 3;
constexpr std::uint16_t kMaxCoreSide = 0xFFFF;
// Escape 0 with code 1, written once after all run-length rows.
constexpr std::uint8_t kEndOfBitmap[2] = {0, 1};

// BitsPerSample 1 or 4 decides first; otherwise one sample gives 8 bits and anything else 24, or
// 32 whenever the bitmap has an alpha channel, even if writeAlpha is false.
int BitCountFor(const TPxIOParams& p, const TPxBitmap& bitmap) {
  if (p.BitsPerSample == 1) return 1;
  if (p.BitsPerSample == 4) return 4;
  if (p.SamplesPerPixel == 1) return 8;
  return bitmap.HasAlphaChannel() ? 32 : 24;
}

std::int32_t PelsPerMeter(int dpi) { return static_cast<std::int32_t>(PixelsPerMetreFromDpi(dpi)); }

// A px24RGB copy of the bitmap, or the bitmap itself when it is one.
class TBmpWriter {
 public:
  // runLength_ needs BmpCompression 1, a non-core header and 4 or 8 bits; otherwise the request is
  // dropped and rows are stored plain. rowLength_ is the stored length of an uncompressed row at
  // bits_.
  TBmpWriter(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& p, bool writeAlpha,
             TPxIOProgress& progress)
      : stream_(stream),
        bitmap_(bitmap),
        p_(p),
        writeAlpha_(writeAlpha),
        progress_(progress),
        bits_(BitCountFor(p, bitmap)),
        core_(p.BmpVersion == kCoreVersion),
        runLength_(p.BmpCompression == 1 && !core_ && (bits_ == 4 || bits_ == 8)),
        width_(bitmap.Width()),
        height_(bitmap.Height()),
        rowLength_(static_cast<std::size_t>(BmpRowLength(width_, bits_))) {}

  void Write() {
    if (bitmap_.IsEmpty()) {
      progress_.Fail("BMP: there is no image to write");
      return;
    }
    // The core header holds width and height in 16 bits each.
    if (core_ && (width_ > kMaxCoreSide || height_ > kMaxCoreSide)) {
      progress_.Fail("BMP: an OS/2 bitmap is at most " + std::to_string(kMaxCoreSide) +
                     " pixels wide and high");
      return;
    }
    // All offsets are taken relative to start_, so the image may begin anywhere in the stream.
    start_ = stream_.Position();
    PrepareHeaders();
    if (!WriteHeaders()) return;
    progress_.StartRows(height_);
    switch (bits_) {
      case 1: WriteMono(); break;
      case 4:
      case 8: WriteIndexed(); break;
      case 24: WriteRgb(); break;
      default: WriteRgba(); break;
    }
    if (!progress_.IsAborting()) Complete();
  }

 private:
  bool Put(const void* data, std::size_t n) {
    // Each write failure is reported here once; callers just stop on false.
    if (stream_.Write(data, n)) return true;
    progress_.FailWrite(stream_);
    return false;
  }

  // The provisional headers: bit count, sizes and offset stay 0.
  void PrepareHeaders() {
    coreHeader_.width = static_cast<std::uint16_t>(width_);
    coreHeader_.height = static_cast<std::uint16_t>(height_);
    info_.size =
        p_.BmpVersion == kOs2Version ? TPxBmpInfoHeader::kOs2Size : TPxBmpInfoHeader::kSize;
    info_.width = width_;
    info_.height = height_;
    if (runLength_) info_.compression = bits_ == 4 ? kBmpRle4 : kBmpRle8;
    info_.xPelsPerMeter = PelsPerMeter(p_.DpiX);
    info_.yPelsPerMeter = PelsPerMeter(p_.DpiY);
    // Indexed images declare 2, 16 or 256 table entries, and others declare none.
    info_.colorsUsed = bits_ <= 8 ? 1u << bits_ : 0;
    info_.colorsImportant = 1u << (bits_ % 32);
  }

  bool WriteHeaders() {
    std::uint8_t bytes[TPxBmpInfoHeader::kOs2Size];
    fileHeader_.Write(bytes);
    if (!Put(bytes, TPxBmpFileHeader::kSize)) return false;
    if (core_) {
      coreHeader_.Write(bytes);
      return Put(bytes, TPxBmpCoreHeader::kSize);
    }
    info_.Write(bytes);
    // Writes the length chosen in PrepareHeaders, so both header writes cover the same bytes.
    return Put(bytes, info_.size);
  }

  // Fills in what only the end knows and goes back to the end.
  void Complete() {
    // Runs after the rows so that end and pixelStart_ are known; for run-length data imageSize is
    // the coded length including the end-of-bitmap pair.
    const std::int64_t end = stream_.Position();
    fileHeader_.fileSize = static_cast<std::uint32_t>(end - start_);
    fileHeader_.pixelOffset = static_cast<std::uint32_t>(pixelStart_ - start_);
    coreHeader_.bitCount = static_cast<std::uint16_t>(bits_);
    info_.bitCount = static_cast<std::uint16_t>(bits_);
    info_.imageSize = static_cast<std::uint32_t>(end - pixelStart_);
    if (!stream_.Seek(start_)) {
      progress_.FailWrite(stream_);
      return;
    }
    // The stream is left at the end of the image, not just after the headers.
    if (WriteHeaders() && !stream_.Seek(end)) progress_.FailWrite(stream_);
  }

  bool WritePalette(std::span<const TPxRGB> palette) {
    // The palette actually written is handed back to the caller in ColorMap.
    p_.ColorMap.assign(palette.begin(), palette.end());
    // Core entries are blue, green, red; the others add a fourth byte, left 0.
    const std::size_t entrySize = core_ ? 3 : 4;
    std::vector<std::uint8_t> bytes(palette.size() * entrySize, 0);
    for (std::size_t i = 0; i < palette.size(); ++i) {
      bytes[i * entrySize] = palette[i].b;
      bytes[i * entrySize + 1] = palette[i].g;
      bytes[i * entrySize + 2] = palette[i].r;
    }
    if (!Put(bytes.data(), bytes.size())) return false;
    pixelStart_ = stream_.Position();
    return true;
  }

  // Visits rows bottom first with progress before each; stops on Aborting.
  template <class WriteRow>
  void ForEachRow(WriteRow writeRow) {
    // RowDone counts the rows before the current one; the first row written is bitmap row height −
    // 1.
    for (int done = 0; done < height_; ++done) {
      progress_.RowDone(done);
      if (progress_.IsAborting() || !writeRow(height_ - 1 - done)) return;
    }
  }

  void WriteIndexed() {
    const int colours = 1 << bits_;
    TPxBitmap copy;
    // A px8p bitmap with no more palette entries than the depth allows keeps its indices; anything
    // else goes through an RGB copy and a quantizer building a table of `colours` entries.
    const bool indexed = bitmap_.PixelFormat() == px8p && bitmap_.PaletteCount() <= colours;
    const TPxBitmap& source = indexed ? bitmap_ : RgbSource(bitmap_, copy);
    std::vector<TPxRGB> palette(static_cast<std::size_t>(colours));
    const TPxQuantizer quantizer(source, colours, palette.data());
    if (!WritePalette(palette)) return;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width_));
    // The buffer is large enough for either a stored row or a coded one; a 10-pixel 8-bit row
    // needs RleRowBound's 24 bytes.
    std::vector<std::uint8_t> out(std::max(rowLength_, RleRowBound(width_)), 0);
    // Masking keeps indices in range: with 16 colours an index of 18 becomes 2.
    const std::uint8_t indexMask = static_cast<std::uint8_t>(colours - 1);
    ForEachRow([&](int y) {
      const std::uint8_t* line = source.Scanline(y);
      for (int x = 0; x < width_; ++x) {
        const int index =
            indexed ? line[x]
                    : quantizer.ColourIndex(TPxRGB{line[3 * x], line[3 * x + 1], line[3 * x + 2]});
        indices[x] = static_cast<std::uint8_t>(index) & indexMask;
      }
      return Put(out.data(), PackIndexedRow(indices, out));
    });
    // The end-of-bitmap code follows the last row only when no abort stopped the rows.
    if (runLength_ && !progress_.IsAborting()) Put(kEndOfBitmap, sizeof kEndOfBitmap);
  }

  // The bytes of one row of indices as stored; returns their number.
  std::size_t PackIndexedRow(const std::vector<std::uint8_t>& indices,
                             std::vector<std::uint8_t>& out) const {
    if (runLength_) {
      return bits_ == 4 ? EncodeRle4Row(indices.data(), width_, out.data())
                        : EncodeRle8Row(indices.data(), width_, out.data());
    }
    // Zeroing matters because 4-bit packing ORs nibbles in, and the pad bytes must be 0.
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(rowLength_), 0);
    if (bits_ == 8) {
      std::copy(indices.begin(), indices.end(), out.begin());
    } else {
      for (int x = 0; x < width_; ++x)
        out[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? indices[x] << 4 : indices[x]);
    }
    return rowLength_;
  }

  void WriteMono() {
    TPxBitmap scratch;
    TPxMonoPalette palette;
    const TPxBitmap& mono = MonoSource(bitmap_, scratch, palette);
    // An empty two-colour source is reported as an allocation failure.
    if (mono.IsEmpty()) {
      progress_.FailAllocation("BMP", width_, height_);
      return;
    }
    if (!WritePalette(palette)) return;
    WriteRowsOf(mono);
  }

  void WriteRgb() {
    TPxBitmap copy;
    const TPxBitmap& source = RgbSource(bitmap_, copy);
    // There is no palette at 24 bits, so pixel data begins right after the headers.
    pixelStart_ = stream_.Position();
    WriteRowsOf(source);
  }

  // Rows of the bitmap's pixel bytes, zero padded to the stored length.
  void WriteRowsOf(const TPxBitmap& source) {
    // Copies at most the stored length from each scanline and zero-fills the rest: a stored row of
    // 16 bytes over 15 pixel bytes gets one pad byte.
    const std::size_t pixelBytes =
        std::min(rowLength_, static_cast<std::size_t>(source.PixelBytesPerRow()));
    const std::vector<std::uint8_t> padding(rowLength_ - pixelBytes, 0);
    ForEachRow([&](int y) {
      return Put(source.Scanline(y), pixelBytes) && Put(padding.data(), padding.size());
    });
  }

  void WriteRgba() {
    TPxBitmap copy;
    const TPxBitmap& source = RgbSource(bitmap_, copy);
    // Alpha comes from the bitmap only when writeAlpha_ is set and a channel exists; otherwise
    // every pixel gets kMaskOpaque.
    TPxBitmap* alpha = writeAlpha_ && bitmap_.HasAlphaChannel() ? bitmap_.AlphaChannel() : nullptr;
    pixelStart_ = stream_.Position();
    std::vector<std::uint8_t> row(rowLength_);
    ForEachRow([&](int y) {
      const std::uint8_t* in = source.Scanline(y);
      const std::uint8_t* a = alpha != nullptr ? alpha->Scanline(y) : nullptr;
      for (int x = 0; x < width_; ++x) {
        // The three px24RGB bytes, blue, green, red, come first and alpha follows, four bytes per
        // pixel.
        std::memcpy(&row[4 * x], in + 3 * x, 3);
        row[4 * x + 3] = a != nullptr ? a[x] : kMaskOpaque;
      }
      return Put(row.data(), row.size());
    });
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& p_;
  const bool writeAlpha_;
  TPxIOProgress& progress_;
  const int bits_;
  const bool core_;
  const bool runLength_;
  const int width_;
  const int height_;
  const std::size_t rowLength_;
  std::int64_t start_ = 0;
  // The stream position where pixel data begins, after any palette; it is set before the rows are
  // written.
  std::int64_t pixelStart_ = 0;
  TPxBmpFileHeader fileHeader_;
  TPxBmpCoreHeader coreHeader_;
  TPxBmpInfoHeader info_;
};

}  // namespace

void WriteBmpStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters, bool writeAlpha,
                    TPxIOProgress& progress) {
  TBmpWriter(stream, bitmap, parameters, writeAlpha, progress).Write();
}
