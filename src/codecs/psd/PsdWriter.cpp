/*
 * Writes a bitmap as a flattened, single-image Photoshop file. TPlaneSource presents the bitmap as
 * separate planes (one gray or three colour planes, then alpha) in the byte layout the file
 * stores. TPsdWriter writes the header, an empty colour mode section, one resolution resource and
 * an empty layer section, then every row of every plane, raw or PackBits. When nothing has
 * aborted, it records the mode, depth and channel count it used in the parameters.
 */
#include <cstring>
#include <string>
#include <vector>

#include "base/Endian.h"
#include "codecs/common/RgbSource.h"
#include "codecs/psd/Psd.h"
#include "codecs/psd/PsdHeader.h"
#include "codecs/tiff/PackBits.h"

namespace {

constexpr std::uint16_t kResolutionInfo = 0x03ED;
constexpr std::uint16_t kPixelsPerInch = 1;
constexpr std::uint16_t kInches = 1;
constexpr std::size_t kResourceBytes = 28;  // one resolution resource
constexpr int kWordBits = 16;

// 1-bit bitmaps count as gray and are written as 8-bit gray, expanded to 0 and 255.
bool IsGray(const TPxBitmap& bitmap) {
  const TPxPixelFormat f = bitmap.PixelFormat();
  return f == px8g || f == px16g || f == px1g;
}

// The colour planes of one row, each as stored: gray (8 or 16 bits) or red,
// green, blue; then the alpha plane.
class TPlaneSource {
 public:
  // copy_ is declared before source_, so it is constructed first and RgbSource can fill it; gray
  // bitmaps are read in place.
  TPlaneSource(TPxBitmap& bitmap, bool gray)
      : bitmap_(bitmap),
        source_(gray ? bitmap : RgbSource(bitmap, copy_)),
        alpha_(bitmap.HasAlphaChannel() ? bitmap.AlphaChannel() : nullptr),
        gray_(gray),
        wide_(bitmap.PixelFormat() == px16g) {}

  int ColourPlanes() const { return gray_ ? 1 : 3; }
  int Planes() const { return ColourPlanes() + (alpha_ != nullptr ? 1 : 0); }
  int Depth() const { return wide_ ? kWordBits : 8; }
  std::size_t RowBytes() const {
    return static_cast<std::size_t>(bitmap_.Width()) * (wide_ ? 2 : 1);
  }

  void Fill(int plane, int y, std::vector<std::uint8_t>& row) const {
    const int width = bitmap_.Width();
    const std::uint8_t* in = source_.Scanline(y);
    // The alpha plane is numbered right after the colour planes; it is reached only when alpha_ is
    // set, because only then does Planes count it.
    if (plane == ColourPlanes()) {
      const std::uint8_t* a = alpha_->Scanline(y);
      // A 16-bit plane's alpha is 16-bit too: the byte twice.
      for (int x = 0; x < width; ++x) {
        if (wide_) {
          row[2 * x] = row[2 * x + 1] = a[x];
        } else {
          row[x] = a[x];
        }
      }
      return;
    }
    for (int x = 0; x < width; ++x) {
      switch (source_.PixelFormat()) {
        // Bits are read most significant first; a set bit becomes 255 and a clear one 0.
        case px1g: row[x] = (in[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0; break;
        case px8g: row[x] = in[x]; break;
        // Bitmap words are read little-endian and stored big-endian, as the file needs.
        case px16g: StoreBE16(&row[2 * x], LoadLE16(in + 2 * x)); break;
        // The converted source is three bytes per pixel, blue first, so plane 0 (red) takes byte 2
        // and plane 2 (blue) takes byte 0.
        default: row[x] = in[3 * x + 2 - plane]; break;
      }
    }
  }

 private:
  TPxBitmap& bitmap_;
  TPxBitmap copy_;
  const TPxBitmap& source_;
  TPxBitmap* alpha_;
  const bool gray_;
  const bool wide_;
};

class TPsdWriter {
 public:
  TPsdWriter(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& p, TPxIOProgress& progress)
      : stream_(stream), bitmap_(bitmap), p_(p), progress_(progress),
        planes_(bitmap, IsGray(bitmap)), packBits_(p.PsdCompression == psdPackBits) {}

  void Write() {
    if (!WriteHead()) return;
    const std::uint16_t compression = packBits_ ? psdPackBits : psdRaw;
    std::uint8_t code[2];
    StoreBE16(code, compression);
    if (!Put(code, sizeof code)) return;
    if (packBits_) {
      WritePacked();
    } else {
      WriteRaw();
    }
    // The record is updated only when nothing has aborted.
    if (progress_.IsAborting()) return;
    p_.PsdColorMode = planes_.ColourPlanes() == 1 ? psdGray : psdRgb;
    p_.BitsPerSample = planes_.Depth();
    p_.SamplesPerPixel = planes_.Planes();
  }

 private:
  bool Put(const void* data, std::size_t n) {
    if (stream_.Write(data, n)) return true;
    progress_.FailWrite(stream_);
    return false;
  }

  // Header, empty colour mode data, the resolution, no layers.
  bool WriteHead() {
    TPxPsdHeader header;
    header.channels = static_cast<std::uint16_t>(planes_.Planes());
    header.width = static_cast<std::uint32_t>(bitmap_.Width());
    header.height = static_cast<std::uint32_t>(bitmap_.Height());
    header.depth = static_cast<std::uint16_t>(planes_.Depth());
    header.mode = planes_.ColourPlanes() == 1 ? psdGray : psdRgb;
    // 66 bytes: header, a zero colour mode length, the resource section length and its 28 bytes,
    // and a zero layer length; zero-filled so the lengths not stored stay 0.
    std::uint8_t bytes[TPxPsdHeader::kSize + 4 + 4 + kResourceBytes + 4] = {};
    header.Write(bytes);
    std::uint8_t* at = bytes + TPxPsdHeader::kSize + 4;  // after an empty colour section
    StoreBE32(at, kResourceBytes);
    at += 4;
    std::memcpy(at, "8BIM", 4);
    StoreBE16(at + 4, kResolutionInfo);
    StoreBE32(at + 8, 16);  // after an empty, padded name
    // Each resolution is 16.16 fixed point followed by its units; 300 dpi becomes 0x012C0000.
    StoreBE32(at + 12, static_cast<std::uint32_t>(p_.DpiX) << 16);
    StoreBE16(at + 16, kPixelsPerInch);
    StoreBE16(at + 18, kInches);
    StoreBE32(at + 20, static_cast<std::uint32_t>(p_.DpiY) << 16);
    StoreBE16(at + 24, kPixelsPerInch);
    StoreBE16(at + 26, kInches);
    return Put(bytes, sizeof bytes);  // the layer section's length stays 0
  }

  // Visits every row of every plane, with progress over all of them.
  template <class WriteRow>
  void ForEachRow(WriteRow writeRow) {
    const int height = bitmap_.Height();
    // Every row of a plane is written before the next plane, the channel-major order the reader
    // indexes.
    progress_.StartRows(height * planes_.Planes());
    std::vector<std::uint8_t> row(planes_.RowBytes());
    for (int plane = 0, done = 0; plane < planes_.Planes(); ++plane) {
      for (int y = 0; y < height; ++y, ++done) {
        progress_.RowDone(done);
        if (progress_.IsAborting()) return;
        planes_.Fill(plane, y, row);
        if (!writeRow(row)) return;
      }
    }
  }

  void WriteRaw() {
    ForEachRow([&](const std::vector<std::uint8_t>& row) { return Put(row.data(), row.size()); });
  }

  // The row byte counts are known only after the rows: their table is
  // written first as zeros and filled in at the end.
  void WritePacked() {
    const std::size_t rows = static_cast<std::size_t>(bitmap_.Height()) * planes_.Planes();
    std::vector<std::uint8_t> counts(rows * 2, 0);
    // The stream must be able to seek back to this position after the rows are written.
    const std::int64_t tableAt = stream_.Position();
    if (!Put(counts.data(), counts.size())) return;
    std::size_t i = 0;
    ForEachRow([&](const std::vector<std::uint8_t>& row) {
      const std::int64_t before = stream_.Position();
      bool failed = false;
      PackBitsEncodeRow(row, stream_, failed);
      if (failed) {
        progress_.FailWrite(stream_);
        return false;
      }
      // Each count is the number of bytes PackBitsEncodeRow wrote for that row; i follows the
      // visiting order, so entries match the table.
      StoreBE16(&counts[2 * i++], static_cast<std::uint16_t>(stream_.Position() - before));
      return true;
    });
    if (progress_.IsAborting()) return;
    const std::int64_t end = stream_.Position();
    // Rewrites the table in place, then returns to the end so the stream is left after the image
    // data.
    if (!stream_.Seek(tableAt) || !Put(counts.data(), counts.size()) || !stream_.Seek(end))
      progress_.FailWrite(stream_);
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& p_;
  TPxIOProgress& progress_;
  const TPlaneSource planes_;
  const bool packBits_;
};

}  // namespace

void WritePsdStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress) {
  // Both checks run before anything is written, so a rejected image leaves the stream untouched.
  if (bitmap.IsEmpty()) {
    progress.Fail("PSD: there is no image to write");
    return;
  }
  if (bitmap.Width() > TPxPsdHeader::kMaxSide || bitmap.Height() > TPxPsdHeader::kMaxSide) {
    progress.Fail("PSD: an image is at most " + std::to_string(TPxPsdHeader::kMaxSide) +
                  " pixels wide and high");
    return;
  }
  TPsdWriter(stream, bitmap, parameters, progress).Write();
}
