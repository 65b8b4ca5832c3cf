/*
 * Writes a bitmap as one portable map. WritePxmStream derives a TPxmLayout from the bitmap's pixel
 * format, alpha channel and the PxmPlain flag, records bits and samples per pixel, then runs
 * TPxmWriter. Write emits the header text and then each row of Source(), which is the bitmap or a
 * converted copy kept in copy_. Each row goes through exactly one of several paths: packed
 * inverted bits for P4, reordered bytes for 8-bit P6, swapped words for 16-bit raw without alpha,
 * or 16-bit samples written as raw bytes or decimal text. A failed write or an abort stops after
 * the current row.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "codecs/common/RgbSource.h"
#include "base/Endian.h"
#include "codecs/pxm/Pxm.h"

namespace {

// Plain lines stay within this many characters.
constexpr std::size_t kPlainLine = 70;

// What the writer stores, decided by the bitmap.
struct TPxmLayout {
  char kind = '6';
  int depth = 3;
  int maxValue = 255;
  bool gray = false;
  bool alpha = false;
  // Only P7 writes the tuple name.
  const char* tuple = "RGB";
};

bool IsGrayFormat(TPxPixelFormat f) { return f == px8g || f == px16g; }

TPxmLayout LayoutFor(const TPxBitmap& bitmap, bool plain) {
  const TPxPixelFormat f = bitmap.PixelFormat();
  TPxmLayout l;
  l.alpha = bitmap.HasAlphaChannel();
  // px1g with alpha is written as gray with alpha.
  l.gray = IsGrayFormat(f) || (l.alpha && f == px1g);
  const bool bits = f == px1g && !l.alpha;
  // px1g without alpha gives 1, px16g or pxRGB48 gives 65535, and anything else gives 255.
  l.maxValue = bits ? 1 : f == px16g || f == pxRGB48 ? kPxmMaxValue : 255;
  l.depth = (l.gray || bits ? 1 : 3) + (l.alpha ? 1 : 0);
  if (l.alpha) {
    l.kind = '7';
    l.tuple = l.gray ? "GRAYSCALE_ALPHA" : "RGB_ALPHA";
  } else {
    l.kind = f == px1g ? '4' : l.gray ? '5' : '6';
    // Plain forms are three below raw: 4 to 1, 5 to 2, 6 to 3. P7 has no plain form, so PxmPlain
    // has no effect with alpha.
    if (plain) l.kind = static_cast<char>(l.kind - 3);
  }
  return l;
}

std::string HeaderText(const TPxmLayout& l, int width, int height) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  const std::string m = std::to_string(l.maxValue);
  if (l.kind == '7') {
    return "P7\nWIDTH " + w + "\nHEIGHT " + h + "\nDEPTH " + std::to_string(l.depth) +
           "\nMAXVAL " + m + "\nTUPLTYPE " + l.tuple + "\nENDHDR\n";
  }
  const bool bits = l.kind == '1' || l.kind == '4';
  // A 4 x 2 P5 at 255 gives "P5\n4 2\n255\n". The final newline is the single white space that
  // comes before the data.
  return std::string("P") + l.kind + "\n" + w + " " + h + "\n" + (bits ? "" : m + "\n");
}

class TPxmWriter {
 public:
  TPxmWriter(TPxStream& stream, TPxBitmap& bitmap, const TPxmLayout& layout,
             TPxIOProgress& progress)
      : stream_(stream), bitmap_(bitmap), l_(layout), progress_(progress) {}

  void Write() {
    if (bitmap_.IsEmpty()) return progress_.Fail("PXM: there is no image to write");
    const TPxBitmap& source = Source();
    // An empty source means the conversion produced no rows.
    if (source.IsEmpty()) return progress_.FailAllocation("PXM", bitmap_.Width(), bitmap_.Height());
    const std::string header = HeaderText(l_, bitmap_.Width(), bitmap_.Height());
    if (!Put(header.data(), header.size())) return;
    const TPxBitmap* alpha = l_.alpha ? bitmap_.AlphaChannel() : nullptr;
    const bool plain = l_.kind <= '3';
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(bitmap_.Width()) * l_.depth);
    progress_.StartRows(bitmap_.Height());
    for (int y = 0; y < bitmap_.Height(); ++y) {
      progress_.RowDone(y);
      if (progress_.IsAborting()) return;
      const std::uint8_t* row = source.Scanline(y);
      // kind '4' comes only from px1g without alpha, so the source row is already packed bits.
      if (l_.kind == '4') {
        if (!PutBits(row)) return;
        continue;
      }
      if (l_.kind == '6' && l_.maxValue == 255) {
        if (!PutRgb(row)) return;
        continue;
      }
      // Only px16g or pxRGB48 bitmaps kept as they are reach this path.
      if (!plain && alpha == nullptr && l_.maxValue > 255) {
        if (!PutWords(row)) return;
        continue;
      }
      // Plain kinds, P7 and 8-bit gray go through 16-bit samples.
      Samples(row, alpha != nullptr ? alpha->Scanline(y) : nullptr, samples);
      if (!(plain ? PutText(samples) : PutRaw(samples))) return;
    }
  }

 private:
  bool Put(const void* data, std::size_t n) {
    if (stream_.Write(data, n)) return true;
    progress_.FailWrite(stream_);
    return false;
  }

  // The rows the samples come from: the bitmap itself when its format is
  // stored as it is, else a px8g or px24RGB copy.
  const TPxBitmap& Source() {
    const TPxPixelFormat f = bitmap_.PixelFormat();
    // Gray layouts keep px8g and px16g. Colour layouts keep px24RGB and pxRGB48, and px1g, whose
    // rows are read as bits.
    const bool asIs = l_.gray ? IsGrayFormat(f) : (f == px24RGB || f == pxRGB48 || f == px1g);
    if (asIs) return bitmap_;
    if (!l_.gray) return RgbSource(bitmap_, copy_);
    copy_.Assign(bitmap_);
    copy_.SetPixelFormat(px8g);
    return copy_;
  }

  void Samples(const std::uint8_t* row, const std::uint8_t* alpha, std::vector<std::uint16_t>& out) const {
    const TPxPixelFormat f = bitmap_.PixelFormat();
    const int width = bitmap_.Width();
    const int colours = l_.gray ? 1 : 3;
    // With 16-bit samples, 8-bit opacity is scaled by 257, so 255 becomes 65535.
    const unsigned alphaScale = l_.maxValue == kPxmMaxValue ? 257 : 1;
    std::uint16_t* s = out.data();
    for (int x = 0; x < width; ++x, s += l_.depth) {
      if (l_.kind == '1') {
        // px1g: a set bit is white, a plain bitmap's 1 black.
        s[0] = ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0 ? 0 : 1;
      } else if (f == px16g && l_.gray) {
        s[0] = LoadLE16(row + 2 * x);
      } else if (f == pxRGB48) {
        for (int c = 0; c < 3; ++c) s[c] = LoadLE16(row + 6 * x + 2 * c);
      } else if (l_.gray) {
        s[0] = row[x];
      } else {
        // Source bytes are blue, green, red, and the file wants red, green, blue.
        s[0] = row[3 * x + 2];
        s[1] = row[3 * x + 1];
        s[2] = row[3 * x];
      }
      if (alpha != nullptr) s[colours] = static_cast<std::uint16_t>(alpha[x] * alphaScale);
    }
  }

  bool PutBits(const std::uint8_t* row) {
    bytes_.assign(row, row + (bitmap_.Width() + 7) / 8);
    for (std::uint8_t& b : bytes_) b = static_cast<std::uint8_t>(~b);
    // Padding bits past the width are cleared. For a width of 10, 0xFF00 >> 2 cast to a byte is
    // 0xC0, which keeps the two real pixels.
    if (bitmap_.Width() % 8 != 0) bytes_.back() &= static_cast<std::uint8_t>(0xFF00 >> (bitmap_.Width() % 8));
    return Put(bytes_.data(), bytes_.size());
  }

  // A px24RGB row as red, green, blue bytes.
  bool PutRgb(const std::uint8_t* row) {
    const int width = bitmap_.Width();
    bytes_.resize(static_cast<std::size_t>(width) * 3);
    std::uint8_t* out = bytes_.data();
    for (int x = 0; x < width; ++x, row += 3, out += 3) {
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
    }
    return Put(bytes_.data(), bytes_.size());
  }

  // A px16g or pxRGB48 row: its little-endian words big endian.
  bool PutWords(const std::uint8_t* row) {
    const std::size_t words = static_cast<std::size_t>(bitmap_.Width()) * l_.depth;
    bytes_.resize(2 * words);
    SwapWordBytes(row, bytes_.data(), words);
    return Put(bytes_.data(), bytes_.size());
  }

  bool PutRaw(const std::vector<std::uint16_t>& samples) {
    const bool wide = l_.maxValue > 255;
    bytes_.resize(samples.size() * (wide ? 2 : 1));
    std::uint8_t* out = bytes_.data();
    for (std::uint16_t s : samples) {
      if (wide) {
        StoreBE16(out, s);
        out += 2;
      } else {
        *out++ = static_cast<std::uint8_t>(s);
      }
    }
    return Put(bytes_.data(), bytes_.size());
  }

  // One text line or more per row.
  bool PutText(const std::vector<std::uint16_t>& samples) {
    std::string text;
    std::size_t lineStart = 0;
    for (std::uint16_t s : samples) {
      const std::string number = std::to_string(s);
      // When a number and its space would pass 70 characters, the previous space becomes a
      // newline. The size check keeps a line's first number from breaking.
      if (text.size() > lineStart && text.size() - lineStart + number.size() + 1 > kPlainLine) {
        text.back() = '\n';
        lineStart = text.size();
      }
      text += number;
      text += ' ';
    }
    // The row's trailing space becomes its newline.
    text.back() = '\n';
    return Put(text.data(), text.size());
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  const TPxmLayout l_;
  TPxIOProgress& progress_;
  TPxBitmap copy_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

void WritePxmStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress) {
  const TPxmLayout layout = LayoutFor(bitmap, parameters.PxmPlain);
  // P1 and P4 record 1 bit per sample, a largest value above 255 records 16, and anything else
  // records 8.
  parameters.BitsPerSample = layout.kind == '1' || layout.kind == '4' ? 1 : layout.maxValue > 255 ? 16 : 8;
  parameters.SamplesPerPixel = layout.depth;
  TPxmWriter(stream, bitmap, layout, progress).Write();
}
