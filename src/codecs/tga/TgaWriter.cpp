/*
 * Writes a bitmap as a true-colour TGA, uncompressed or run-length encoded, with 24 bits per pixel
 * or 32 when the bitmap has an alpha channel. WriteTgaStream records the sample layout in the
 * parameters and runs TTgaWriter::Write. Write checks the size, obtains a source with three bytes
 * per pixel through RgbSource, writes the header and then each row. A row is either the source row
 * itself or a copy with alpha interleaved, and may be run-length encoded on its own. Every failure
 * is reported to the progress object and ends the write.
 */
#include <string>
#include <vector>

#include "codecs/common/RgbSource.h"
#include "codecs/tga/Tga.h"
#include "codecs/tga/TgaRle.h"

namespace {

// Width and height are stored as 16-bit header fields, so larger sides cannot be written.
constexpr int kMaxSide = 0xFFFF;
constexpr std::uint8_t kAlphaBits = 8;

class TTgaWriter {
 public:
  TTgaWriter(TPxStream& stream, TPxBitmap& bitmap, const TPxIOParams& params,
             TPxIOProgress& progress)
      : stream_(stream),
        bitmap_(bitmap),
        progress_(progress),
        runLength_(params.TgaRle),
        alpha_(bitmap.HasAlphaChannel()),
        pixelBytes_(alpha_ ? 4 : 3) {}

  void Write() {
    const int width = bitmap_.Width();
    const int height = bitmap_.Height();
    if (bitmap_.IsEmpty()) {
      progress_.Fail("TGA: there is no image to write");
      return;
    }
    if (width > kMaxSide || height > kMaxSide) {
      progress_.Fail("TGA: a " + std::to_string(width) + " x " + std::to_string(height) +
                     " image is larger than the format allows");
      return;
    }
    TPxBitmap copy;
    const TPxBitmap& source = RgbSource(bitmap_, copy);
    // An empty result from RgbSource, given a non-empty bitmap, is reported as a failed
    // allocation.
    if (source.IsEmpty()) {
      progress_.FailAllocation("TGA", width, height);
      return;
    }
    if (!PutHeader(width, height)) return;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * pixelBytes_);
    // Each row is encoded separately, so this buffer of TgaRowBound bytes is allocated once and
    // reused; it stays empty without run-length coding.
    std::vector<std::uint8_t> encoded(runLength_ ? TgaRowBound(width, pixelBytes_) : 0);
    const TPxBitmap* alpha = alpha_ ? bitmap_.AlphaChannel() : nullptr;
    progress_.StartRows(height);
    for (int y = 0; y < height; ++y) {
      // Progress is reported before the row is written, and an abort returns with only the earlier
      // rows written.
      progress_.RowDone(y);
      if (progress_.IsAborting()) return;
      const std::uint8_t* data = RowPixels(source, alpha, y, pixels);
      std::size_t size = pixels.size();
      if (runLength_) {
        size = EncodeTgaRow(data, width, pixelBytes_, encoded.data());
        data = encoded.data();
      }
      if (!Put(data, size)) return;
    }
  }

 private:
  bool Put(const void* data, std::size_t n) {
    if (stream_.Write(data, n)) return true;
    progress_.FailWrite(stream_);
    return false;
  }

  bool PutHeader(int width, int height) {
    TPxTgaHeader h;
    h.imageType = static_cast<std::uint8_t>(kTgaTrueColour | (runLength_ ? kTgaRunLengthBit : 0));
    h.width = static_cast<std::uint16_t>(width);
    h.height = static_cast<std::uint16_t>(height);
    h.pixelBits = static_cast<std::uint8_t>(8 * pixelBytes_);
    // Top row first: ImageMagick 6 reads bottom-up files upside down.
    h.descriptor = static_cast<std::uint8_t>(kTgaTopDown | (alpha_ ? kAlphaBits : 0));
    std::uint8_t bytes[TPxTgaHeader::kSize];
    h.Write(bytes);
    return Put(bytes, sizeof bytes);
  }

  // Blue, green, red (and alpha) of row y: the bitmap's own row when it
  // needs no alpha.
  const std::uint8_t* RowPixels(const TPxBitmap& source, const TPxBitmap* alpha, int y,
                                std::vector<std::uint8_t>& pixels) const {
    const std::uint8_t* in = source.Scanline(y);
    // Without alpha the source row already holds three bytes per pixel and is written as it is,
    // with no copy.
    if (alpha == nullptr) return in;
    const std::uint8_t* a = alpha->Scanline(y);
    std::uint8_t* out = pixels.data();
    const int width = source.Width();
    for (int x = 0; x < width; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = a[x];
    }
    return pixels.data();
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOProgress& progress_;
  const bool runLength_;
  const bool alpha_;
  const int pixelBytes_;
};

}  // namespace

void WriteTgaStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress) {
  // The parameters report what is written: 8 bits per sample, and 3 or 4 samples per pixel.
  parameters.BitsPerSample = 8;
  parameters.SamplesPerPixel = bitmap.HasAlphaChannel() ? 4 : 3;
  TTgaWriter(stream, bitmap, parameters, progress).Write();
}
