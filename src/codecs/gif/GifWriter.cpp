/*
 * Writes one bitmap as a single-frame GIF with a global colour table. Pixels are turned into
 * palette indices first, either from a 1-bit source or from an existing palette or a quantizer,
 * with the top index reserved for transparency when the bitmap has alpha. Then the header block is
 * built in memory, the indices go to an LZW encoder, and a comment block and trailer end the file.
 * Indexing must come before Head, because Head looks up the background and transparent colours in
 * the palette and quantizer that indexing set up.
 */
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/Endian.h"
#include "bitmap/Quantizer.h"
#include "codecs/common/RgbSource.h"
#include "codecs/common/TwoColour.h"
#include "codecs/gif/Gif.h"
#include "codecs/gif/GifLzw.h"
#include "io/LzwFunctions.h"

namespace {

// GIF palettes hold at most 2^8 entries.
constexpr int kMaxBits = 8;
// Width and height are stored as 16-bit values.
constexpr int kMaxSide = 0xFFFF;
constexpr int kDisposalMask = 7;
constexpr std::uint8_t kAspectWritten = 0;
// A sub-block's length byte can count at most 255 bytes.
constexpr std::size_t kMaxSubBlockBytes = 255;

// The value is cast to 16 bits, so larger values keep only their low 16 bits.
void PutLE16(std::vector<std::uint8_t>& out, int value) {
  std::uint8_t bytes[2];
  StoreLE16(bytes, static_cast<std::uint16_t>(value));
  out.insert(out.end(), bytes, bytes + 2);
}

// The first entry with the smallest sum of channel differences to `colour`.
int NearestEntry(const std::vector<TPxRGB>& palette, int count, TPxRGB colour) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < count; ++i) {
    const TPxRGB& e = palette[i];
    const int distance = std::abs(e.r - colour.r) + std::abs(e.g - colour.g) +
                         std::abs(e.b - colour.b);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

class TGifWriter {
 public:
  // bits_ is clamped to 1..8. With alpha, one index is held back: 8 bits give colours_ = 255, and
  // index 255 then marks transparent pixels.
  TGifWriter(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& p, TPxIOProgress& progress)
      : stream_(stream),
        bitmap_(bitmap),
        p_(p),
        progress_(progress),
        bits_(std::clamp(p.BitsPerSample, 1, kMaxBits)),
        alpha_(bitmap.HasAlphaChannel() ? bitmap.AlphaChannel() : nullptr),
        colours_((1 << bits_) - (alpha_ != nullptr ? 1 : 0)),
        palette_(std::size_t{1} << bits_) {}

  void Write() {
    progress_.Report(0);
    if (progress_.IsAborting()) return;
    const int width = bitmap_.Width();
    const int height = bitmap_.Height();
    if (bitmap_.IsEmpty()) {
      progress_.Fail("GIF: there is no image to write");
      return;
    }
    if (width > kMaxSide || height > kMaxSide) {
      progress_.Fail("GIF: a " + std::to_string(width) + " x " + std::to_string(height) +
                     " image is larger than the format allows");
      return;
    }
    // The record itself is changed, so the caller sees GifTransparent set after writing a bitmap
    // with alpha.
    if (alpha_ != nullptr) p_.GifTransparent = true;
    std::vector<std::uint8_t> indices;
    try {
      indices.resize(static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc&) {
      progress_.FailAllocation("GIF", width, height);
      return;
    }
    if (bits_ == 1) {
      IndexMono(indices);
    } else {
      IndexColours(indices);
    }
    progress_.Report(30);
    if (progress_.IsAborting()) return;
    // Head is written only after indexing, as it reads palette_ and quantizer_.
    if (!Put(Head(width, height))) return;
    progress_.Report(70);
    if (progress_.IsAborting()) return;
    // The encoder writes the code size byte, the data sub-blocks and their terminator.
    const TPxGifLzwCompress encode =
        ChooseLzwCodec(p_.GifLzwCompress, LzwCodecs().gifCompress, EncodeGifLzw);
    if (!encode(stream_, height, width, bits_, indices.data(), p_.GifInterlaced)) {
      progress_.FailWrite(stream_);
      return;
    }
    if (Put(Tail())) progress_.Report(100);
  }

 private:
  // The alpha row of the bitmap, or null when it has none.
  const std::uint8_t* AlphaRow(int y) const {
    return alpha_ != nullptr ? alpha_->Scanline(y) : nullptr;
  }
  // Any alpha below kMaskOpaque counts, so partly transparent pixels become fully transparent.
  static bool Transparent(const std::uint8_t* alphaRow, int x) {
    return alphaRow != nullptr && alphaRow[x] < kMaskOpaque;
  }

  // The palette becomes black and white, and each set bit becomes index 1. quantizer_ is not
  // created here, so IndexOf later searches this two-entry palette.
  void IndexMono(std::vector<std::uint8_t>& indices) {
    TPxBitmap scratch;
    TPxMonoPalette mono;
    const TPxBitmap& source = MonoSource(bitmap_, scratch, mono);
    // An empty source is taken as a failed conversion and reported as an allocation failure.
    if (source.IsEmpty()) {
      progress_.FailAllocation("GIF", bitmap_.Width(), bitmap_.Height());
      return;
    }
    palette_ = {TPxRGB{0, 0, 0}, TPxRGB{255, 255, 255}};
    const int width = source.Width();
    for (int y = 0; y < source.Height(); ++y) {
      const std::uint8_t* row = source.Scanline(y);
      const std::uint8_t* alphaRow = AlphaRow(y);
      std::uint8_t* out = indices.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        // Bits are read most significant first: x = 10 tests 0x20 in byte 1.
        const bool set = (row[x / 8] & (0x80 >> (x % 8))) != 0;
        out[x] = Transparent(alphaRow, x) ? static_cast<std::uint8_t>(colours_) : set;
      }
    }
  }

  void IndexColours(std::vector<std::uint8_t>& indices) {
    TPxBitmap copy;
    // Existing indices are reused only if the palette fits in colours_; otherwise RgbSource makes
    // a 24-bit copy to quantize.
    const bool indexed = bitmap_.PixelFormat() == px8p && bitmap_.PaletteCount() <= colours_;
    const TPxBitmap& source = indexed ? bitmap_ : RgbSource(bitmap_, copy);
    if (source.PixelFormat() != px8p && source.PixelFormat() != px24RGB) {
      progress_.FailAllocation("GIF", bitmap_.Width(), bitmap_.Height());
      return;
    }
    // The quantizer is given palette_'s storage, and palette_ is what Head writes as the global
    // table.
    quantizer_ = std::make_unique<TPxQuantizer>(source, colours_, palette_.data());
    rgbSource_ = !indexed;
    const int indexMask = (1 << bits_) - 1;
    const int width = source.Width();
    for (int y = 0; y < source.Height(); ++y) {
      const std::uint8_t* row = source.Scanline(y);
      const std::uint8_t* alphaRow = AlphaRow(y);
      std::uint8_t* out = indices.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        const int index =
            Transparent(alphaRow, x) ? colours_
            : indexed                ? row[x] & indexMask
                      : quantizer_->ColourIndex(TPxRGB{row[3 * x], row[3 * x + 1], row[3 * x + 2]});
        out[x] = static_cast<std::uint8_t>(index);
      }
    }
  }

  // The index written for a colour of the record.
  int IndexOf(TPxRGB colour) const {
    if (rgbSource_) return quantizer_->ColourIndex(colour);
    return NearestEntry(palette_, colours_ < 1 ? 1 : colours_, colour);
  }

  // Header, screen descriptor, global table, control extension, image descriptor.
  std::vector<std::uint8_t> Head(int width, int height) const {
    std::vector<std::uint8_t> out;
    std::string version = p_.GifVersion;
    version.resize(kGifSignatureSize, ' ');
    out.insert(out.end(), version.begin(), version.end());
    PutLE16(out, width);
    PutLE16(out, height);
    out.push_back(static_cast<std::uint8_t>(kGifTableFlag | ((bits_ - 1) << 4) | (bits_ - 1)));
    out.push_back(static_cast<std::uint8_t>(IndexOf(p_.GifBackground)));
    out.push_back(kAspectWritten);
    // All 2^bits_ entries are written, red then green then blue, matching the size field above.
    for (const TPxRGB& c : palette_) out.insert(out.end(), {c.r, c.g, c.b});
    // With alpha the reserved index is used; otherwise the nearest palette entry to
    // GifTransparentColor.
    const int transparentIndex = alpha_ != nullptr ? colours_ : IndexOf(p_.GifTransparentColor);
    const auto controlPacked = static_cast<std::uint8_t>(
        ((p_.GifDisposal & kDisposalMask) << 2) | (p_.GifTransparent ? kGifTransparentFlag : 0));
    out.insert(out.end(), {kGifExtension, kGifControlLabel, kGifControlSize, controlPacked});
    PutLE16(out, p_.GifDelay);
    out.insert(out.end(), {static_cast<std::uint8_t>(transparentIndex), kGifBlockTerminator});
    out.push_back(kGifImageDescriptor);
    PutLE16(out, p_.GifLeft);
    PutLE16(out, p_.GifTop);
    PutLE16(out, width);
    PutLE16(out, height);
    out.push_back(p_.GifInterlaced ? kGifInterlaceFlag : 0);
    return out;
  }

  // The comment extension, always present, and the trailer. A comment
  // longer than one sub-block goes into several, so none cuts the block short.
  std::vector<std::uint8_t> Tail() const {
    std::vector<std::uint8_t> out{kGifExtension, kGifCommentLabel};
    for (const std::string& comment : p_.GifComments) {
      for (std::size_t at = 0; at < comment.size(); at += kMaxSubBlockBytes) {
        const std::size_t length = std::min(kMaxSubBlockBytes, comment.size() - at);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), comment.begin() + static_cast<std::ptrdiff_t>(at),
                   comment.begin() + static_cast<std::ptrdiff_t>(at + length));
      }
    }
    out.insert(out.end(), {kGifBlockTerminator, kGifTrailer});
    return out;
  }

  // Every write failure goes through FailWrite, so callers only need to stop on false.
  bool Put(const std::vector<std::uint8_t>& bytes) {
    if (stream_.Write(bytes.data(), bytes.size())) return true;
    progress_.FailWrite(stream_);
    return false;
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& p_;
  TPxIOProgress& progress_;
  int bits_;
  TPxBitmap* alpha_;
  int colours_;
  std::vector<TPxRGB> palette_;
  std::unique_ptr<TPxQuantizer> quantizer_;
  // True only after IndexColours has used an RGB source; it picks how IndexOf maps colours.
  bool rgbSource_ = false;
};

}  // namespace

void WriteGifStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress) {
  TGifWriter writer(stream, bitmap, parameters, progress);
  writer.Write();
}
