/*
 * Reads one portable map into a bitmap. TPxmReader::Read first reads up to 64 KiB and parses the
 * header from it, relative to the stream's starting position. It then checks that the remaining
 * bytes can hold the image, fills the parameter record, allocates the bitmap, seeks to the data
 * and fills the bitmap row by row. Plain kinds get their decimal samples from TPxmTextSamples. Raw
 * kinds read each stored row into raw_, then either copy common 8-bit layouts straight into the
 * scanline or unpack into samples_ and scale through PutSamples. Any failure is reported through
 * progress and ends reading.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/Endian.h"
#include "codecs/pxm/Pxm.h"
#include "codecs/pxm/PxmTokens.h"

namespace {

// Headers longer than this (comments) are refused.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Plain text is read from the stream in pieces of at most this many bytes.
constexpr std::size_t kTextChunk = 64 * 1024;

// Rounds v/maxValue onto 0 to 255 and clamps values above maxValue. For v 7 and maxValue 15, (1785
// + 7) / 15 gives 119.
std::uint8_t Scale8(unsigned v, unsigned maxValue) {
  return static_cast<std::uint8_t>((std::min(v, maxValue) * 255u + maxValue / 2) / maxValue);
}

std::uint16_t Scale16(unsigned v, unsigned maxValue) {
  // 65535 * 65535 + 32767 still fits an unsigned 32-bit value, so nothing overflows here.
  return static_cast<std::uint16_t>((std::min(v, maxValue) * 65535u + maxValue / 2) / maxValue);
}

// Decimal samples of the plain kinds, read through a buffer.
class TPxmTextSamples {
 public:
  // `size` caps the bytes taken from the stream. With `singleDigits`, each digit is one sample.
  TPxmTextSamples(TPxStream& stream, std::int64_t size, bool singleDigits)
      : stream_(stream), left_(size), singleDigits_(singleDigits) {}

  // The next sample (values above 65535 read as 65536), or -1 when none is left.
  int Next() {
    int c = SkipSpace();
    // Any other character, a stray letter as well as the end, ends the samples without consuming
    // it.
    if (c < '0' || c > '9') return -1;
    if (singleDigits_) {
      // For P1, "0110" gives four samples 0, 1, 1, 0.
      ++pos_;
      return c - '0';
    }
    int value = 0;
    for (; c >= '0' && c <= '9'; c = Peek()) {
      // Clamping at 65536 keeps long digit runs from overflowing int.
      value = std::min(value * 10 + (c - '0'), kPxmMaxValue + 1);
      ++pos_;
    }
    return value;
  }

 private:
  // The next character that is neither white space nor in a comment, left unread.
  int SkipSpace() {
    for (int c = Peek(); c >= 0; c = Peek()) {
      // A comment is skipped up to its newline, and the loop then consumes that newline as space.
      if (c == '#') {
        while (Peek() >= 0 && Peek() != '\n') ++pos_;
      } else if (IsPxmSpace(static_cast<char>(c))) {
        ++pos_;
      } else {
        return c;
      }
    }
    return -1;
  }

  int Peek() {
    if (pos_ >= buffer_.size() && !Fill()) return -1;
    return buffer_[pos_];
  }

  bool Fill() {
    // When nothing is left or the read fails, left_ is set to 0. Every later Peek then returns -1
    // without touching the stream.
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left_, kTextChunk));
    buffer_.resize(n);
    pos_ = 0;
    if (n == 0 || !stream_.ReadExact(buffer_.data(), n)) {
      buffer_.clear();
      left_ = 0;
      return false;
    }
    left_ -= static_cast<std::int64_t>(n);
    return true;
  }

  TPxStream& stream_;
  std::int64_t left_;
  const bool singleDigits_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
};

class TPxmReader {
 public:
  TPxmReader(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress)
      : stream_(stream), bitmap_(bitmap), params_(params), progress_(progress) {}

  void Read(std::int64_t streamSize) {
    // Header offsets are relative to this starting position.
    const std::int64_t start = stream_.Position();
    if (!ReadHeader(streamSize)) return;
    // These are the bytes left for samples, within streamSize.
    const std::int64_t data = streamSize - static_cast<std::int64_t>(h_.dataStart);
    if (!DataSuffices(data)) {
      progress_.Fail("PXM: the file is too short for a " + std::to_string(h_.width) + " x " +
                     std::to_string(h_.height) + " image");
      return;
    }
    FillRecord();
    if (!Allocate()) return;
    const std::int64_t dataStart = start + static_cast<std::int64_t>(h_.dataStart);
    if (h_.Plain()) {
      // The data may follow the last header number with no single white space.
      if (!stream_.Seek(dataStart - 1)) return Fail("PXM: the data cannot be reached");
      TPxmTextSamples text(stream_, data + 1, h_.kind == '1');
      ReadRows([&](std::vector<std::uint16_t>& samples) {
        for (std::uint16_t& s : samples) {
          const int value = text.Next();
          if (value < 0) return false;
          s = static_cast<std::uint16_t>(std::min(value, kPxmMaxValue));
        }
        return true;
      });
    } else {
      if (!stream_.Seek(dataStart)) return Fail("PXM: the data cannot be reached");
      ReadRows([&](std::vector<std::uint16_t>&) { return stream_.ReadExact(raw_.data(), raw_.size()); });
    }
  }

 private:
  void Fail(const std::string& why) { progress_.Fail(why); }

  bool ReadHeader(std::int64_t streamSize) {
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::int64_t>(streamSize, kMaxHeaderBytes)));
    std::string why;
    if (!stream_.ReadExact(bytes.data(), bytes.size()) || !ParsePxmHeader(bytes, h_, why)) {
      // An empty reason means the read itself failed.
      Fail("PXM: " + (why.empty() ? std::string("the header cannot be read") : why));
      return false;
    }
    return true;
  }

  // Raw data is exactly its rows; plain data has at least one character a
  // sample (bitmaps) or a digit and a separator.
  bool DataSuffices(std::int64_t data) const {
    // A 64-bit product: 2^30 * 2^30 * 4 still fits.
    const std::int64_t samples = std::int64_t{h_.width} * h_.height * h_.depth;
    if (!h_.Plain()) return h_.RowBytes() * h_.height <= data;
    // P1 digits may touch, so one character per sample is enough. Other plain kinds need a digit
    // and a separator for each sample but the last: a 2 x 2 gray image needs 7 characters, as in
    // "1 2 3 4".
    return h_.kind == '1' ? samples <= data + 1 : 2 * samples - 1 <= data + 1;
  }

  bool Bits() const { return h_.tuple == TPxPxmTuple::BlackAndWhite && !h_.alpha; }
  bool Wide() const { return h_.maxValue > 255; }

  // P5 with MAXVAL 1023 gives px24RGB without NativePixelFormat and px16g with it. Black and white
  // with alpha is read as gray.
  TPxPixelFormat Format() const {
    if (Bits()) return px1g;
    if (!params_.NativePixelFormat) return px24RGB;
    if (h_.tuple == TPxPxmTuple::Rgb) return Wide() ? pxRGB48 : px24RGB;
    return Wide() ? px16g : px8g;
  }

  void FillRecord() {
    params_.ImageCount = 1;
    // The format stores no resolution, so the default is set.
    params_.SetDpiX(kDefaultDpi);
    params_.SetDpiY(kDefaultDpi);
    params_.Width = params_.StoredWidth = h_.width;
    params_.Height = params_.StoredHeight = h_.height;
    params_.BitsPerSample = Bits() ? 1 : Wide() ? 16 : 8;
    params_.SamplesPerPixel = h_.depth;
    params_.PxmPlain = h_.Plain();
    params_.ColorMap.clear();
  }

  bool Allocate() {
    if (!bitmap_.Allocate(h_.width, h_.height, Format()) ||
        (h_.alpha && bitmap_.AlphaChannel() == nullptr)) {
      progress_.FailAllocation("PXM", h_.width, h_.height);
      return false;
    }
    // The bitmap is left with no alpha channel when the header gives no opacity.
    if (!h_.alpha && bitmap_.HasAlphaChannel()) bitmap_.RemoveAlphaChannel();
    return true;
  }

  // `next` fills the samples of a row (plain) or raw_ (raw).
  template <typename NextRow>
  void ReadRows(NextRow next) {
    // samples_ holds one row of samples; raw_ holds one stored row, raw kinds only.
    samples_.resize(static_cast<std::size_t>(h_.width) * h_.depth);
    if (!h_.Plain()) raw_.resize(static_cast<std::size_t>(h_.RowBytes()));
    progress_.StartRows(h_.height);
    for (int y = 0; y < h_.height; ++y) {
      // The abort check comes before each row is read, so aborting stops before the next read.
      progress_.RowDone(y);
      if (progress_.IsAborting()) return;
      if (!next(samples_)) return Fail("PXM: the file ends inside the image data");
      if (h_.Plain()) {
        PutSamples(y);
      } else if (!PutRawFast(y)) {
        UnpackRaw();
        PutSamples(y);
      }
    }
  }

  // The common 8-bit kinds straight from the stored bytes.
  bool PutRawFast(int y) {
    std::uint8_t* out = bitmap_.Scanline(y);
    if (h_.PackedBits()) {
      // A set bit is black in P4 and white in px1g, so every byte is inverted, padding included.
      for (std::size_t i = 0; i < raw_.size(); ++i) out[i] = static_cast<std::uint8_t>(~raw_[i]);
      return true;
    }
    // Other largest values need scaling, and opacity needs the alpha channel written.
    if (h_.maxValue != 255 || h_.alpha) return false;
    const std::uint8_t* in = raw_.data();
    if (Format() == px8g) {
      std::memcpy(out, in, raw_.size());
    } else if (h_.tuple == TPxPxmTuple::Rgb && Format() == px24RGB) {
      for (int x = 0; x < h_.width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    } else if (h_.tuple == TPxPxmTuple::Gray && Format() == px24RGB) {
      // Each gray byte fills all three colour bytes.
      for (int x = 0; x < h_.width; ++x, out += 3) std::memset(out, in[x], 3);
    } else {
      // An example is P7 BLACKANDWHITE with MAXVAL 255, which is px1g but not packed.
      return false;
    }
    return true;
  }

  void UnpackRaw() {
    const std::uint8_t* in = raw_.data();
    if (Wide()) {
      for (std::uint16_t& s : samples_) {
        // Wide raw samples are two bytes each, most significant first.
        s = LoadBE16(in);
        in += 2;
      }
    } else {
      for (std::uint16_t& s : samples_) s = *in++;
    }
  }

  void PutSamples(int y) {
    const unsigned maxValue = static_cast<unsigned>(h_.maxValue);
    const std::uint16_t* s = samples_.data();
    std::uint8_t* out = bitmap_.Scanline(y);
    std::uint8_t* alpha = h_.alpha ? bitmap_.AlphaChannel()->Scanline(y) : nullptr;
    const TPxPixelFormat format = Format();
    if (format == px1g) {
      // A plain bitmap's 1 is black; an arbitrary map's 1 is white.
      const bool oneIsWhite = h_.kind == '7';
      // The row is cleared first, and only white pixels get their bit set, most significant bit
      // first.
      std::memset(out, 0, (static_cast<std::size_t>(h_.width) + 7) / 8);
      for (int x = 0; x < h_.width; ++x) {
        // For P1, sample 0 sets the bit. For P7, any non-zero sample does, so MAXVAL 255 with 128
        // is white.
        if ((s[x] != 0) == oneIsWhite) out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      }
      return;
    }
    // Gray uses s[0] for all three colours. The opacity sample follows the colour samples at
    // s[colours].
    const int colours = h_.tuple == TPxPxmTuple::Rgb ? 3 : 1;
    for (int x = 0; x < h_.width; ++x, s += h_.depth) {
      const std::uint16_t r = s[0];
      const std::uint16_t g = s[colours == 3 ? 1 : 0];
      const std::uint16_t b = s[colours == 3 ? 2 : 0];
      switch (format) {
        case px8g: out[x] = Scale8(r, maxValue); break;
        case px16g: StoreLE16(out + 2 * x, Scale16(r, maxValue)); break;
        case pxRGB48:
          StoreLE16(out + 6 * x, Scale16(r, maxValue));
          StoreLE16(out + 6 * x + 2, Scale16(g, maxValue));
          StoreLE16(out + 6 * x + 4, Scale16(b, maxValue));
          break;
        default:
          out[3 * x] = Scale8(b, maxValue);
          out[3 * x + 1] = Scale8(g, maxValue);
          out[3 * x + 2] = Scale8(r, maxValue);
          break;
      }
      // Opacity is scaled to 8 bits even for wide samples: 32768 of 65535 gives 128.
      if (alpha != nullptr) alpha[x] = Scale8(s[colours], maxValue);
    }
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  // The header parsed by ReadHeader, which every later step reads.
  TPxPxmHeader h_;
  std::vector<std::uint8_t> raw_;
  std::vector<std::uint16_t> samples_;
};

}  // namespace

void ReadPxmStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                   TPxIOProgress& progress, std::int64_t streamSize) {
  // 0 or less: the rest of the stream.
  streamSize = streamSize > 0 ? std::min(streamSize, stream.Remaining()) : stream.Remaining();
  TPxmReader(stream, bitmap, parameters, progress).Read(streamSize);
}
