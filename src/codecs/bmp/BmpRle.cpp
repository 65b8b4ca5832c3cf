/*
 * Decodes and encodes the run-length pixel data of 8- and 4-bit BMP images. Decode reads byte
 * pairs: a nonzero first byte is a run count, and a zero first byte is an escape whose second byte
 * means end of line, end of bitmap, a delta move or a literal group. TRleKind turns bytes into
 * indices for either depth, and TRlePen places them, mapping file rows to bitmap rows. EncodeRow
 * splits a row into runs and literal stretches for TRleWriter, which fills a caller buffer sized
 * by RleRowBound.
 */
#include "codecs/bmp/BmpRle.h"

#include <algorithm>

#include "base/ByteCursor.h"
#include "codecs/bmp/BmpHeaders.h"

namespace {

// After an escape, the code byte 0, 1 or 2 means end of line, end of bitmap or delta; a code of 3
// or more is the pixel count of a literal group.
constexpr std::uint8_t kEscape = 0;
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;
// Counts are stored in one byte, so runs and literal groups never exceed 255 pixels.
constexpr int kMaxCount = 255;

// Where decoded pixels go: a position in file-row order. Pixels beyond the
// row's width are dropped.
class TRlePen {
 public:
  TRlePen(TPxBitmap& bitmap, bool topDown, std::span<const TPxRGB> colours)
      : bitmap_(bitmap),
        width_(bitmap.Width()),
        rows_(bitmap.Height()),
        topDown_(topDown),
        colours_(colours),
        indices_(bitmap.PixelFormat() == px8p) {
    Enter(0);
  }

  bool Done() const { return fileRow_ >= rows_; }
  int FileRow() const { return fileRow_; }

  void Put(std::uint8_t index) {
    // Pixels past the width are discarded and x_ stays at the width, so the rest of an overlong
    // run is dropped.
    if (x_ >= width_) return;
    if (indices_) {
      row_[x_] = index;
    } else {
      // A px24RGB row holds blue, green, red per pixel, taken from the colour table entry for the
      // index.
      const TPxRGB c = BmpTableColour(colours_, index);
      std::uint8_t* p = row_ + 3 * x_;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
    ++x_;
  }

  void NextRow() { Enter(fileRow_ + 1); }

  // False when the move leaves the image.
  bool Move(int dx, int dy) {
    // The target column is computed before Enter resets x_ to 0, so a delta keeps its horizontal
    // offset across rows. Width 10, x 8, dx 2 gives 10 and is refused; a dy that reaches the row
    // count is refused too.
    const int x = x_ + dx;
    if (x >= width_ || fileRow_ + dy >= rows_) return false;
    if (dy > 0) Enter(fileRow_ + dy);
    x_ = x;
    return true;
  }

 private:
  void Enter(int fileRow) {
    fileRow_ = fileRow;
    x_ = 0;
    // Unless topDown, file row 0 is the bottom bitmap row: with 5 rows it maps to Scanline(4).
    // Once the rows run out, row_ is not updated and the decoder stops on Done().
    if (!Done()) row_ = bitmap_.Scanline(topDown_ ? fileRow : rows_ - 1 - fileRow);
  }

  TPxBitmap& bitmap_;
  const int width_;
  const int rows_;
  const bool topDown_;
  const std::span<const TPxRGB> colours_;
  const bool indices_;
  std::uint8_t* row_ = nullptr;
  int fileRow_ = 0;
  int x_ = 0;
};

// RLE8 and RLE4 differ only in how a byte turns into pixels and how long
// a literal group is in bytes.
struct TRleKind {
  bool fourBit;

  void PutRun(TRlePen& pen, int count, std::uint8_t value) const {
    // Four-bit runs alternate the value's nibbles, high first: count 5 with value 0x12 gives 1, 2,
    // 1, 2, 1.
    for (int i = 0; i < count; ++i) pen.Put(fourBit ? Nibble(value, i) : value);
  }
  std::size_t LiteralBytes(int count) const {
    // Two pixels share a byte, so 5 four-bit pixels take 3 bytes.
    return fourBit ? (static_cast<std::size_t>(count) + 1) / 2 : static_cast<std::size_t>(count);
  }
  void PutLiteral(TRlePen& pen, const std::uint8_t* bytes, int count) const {
    for (int i = 0; i < count; ++i) pen.Put(fourBit ? Nibble(bytes[i / 2], i) : bytes[i]);
  }
  static std::uint8_t Nibble(std::uint8_t value, int i) {
    return static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F);
  }
};

void Decode(TRleKind kind, std::span<const std::uint8_t> data, TPxBitmap& bitmap, bool topDown,
            TPxIOProgress* progress, std::span<const TPxRGB> colours) {
  // Any other pixel format, or an empty bitmap, leaves the bitmap untouched.
  if (bitmap.IsEmpty() || (bitmap.PixelFormat() != px8p && bitmap.PixelFormat() != px24RGB)) return;
  TRlePen pen(bitmap, topDown, colours);
  TPxByteCursor in(data);
  // Data that ends without the end-of-bitmap code, or with one stray byte, just stops decoding;
  // pixels not reached keep their old values.
  while (!pen.Done() && in.Remaining() >= 2) {
    const std::uint8_t count = in.U8();
    const std::uint8_t value = in.U8();
    if (count > 0) {
      kind.PutRun(pen, count, value);
    } else if (value == kEndOfLine) {
      // After each end of line, progress is reported and an abort request ends decoding.
      pen.NextRow();
      if (progress != nullptr) {
        progress->RowDone(pen.FileRow() + 1);
        if (progress->IsAborting()) return;
      }
    } else if (value == kEndOfBitmap) {
      return;
    } else if (value == kDelta) {
      const int dx = in.U8();
      const int dy = in.U8();
      // A delta cut short by the data, or one leaving the image, ends decoding.
      if (!in.Ok() || !pen.Move(dx, dy)) return;
    } else {
      const std::size_t bytes = kind.LiteralBytes(value);
      const auto literal = in.Bytes(bytes);
      if (!in.Ok()) return;
      kind.PutLiteral(pen, literal.data(), value);
      // Literal groups are padded to an even byte length: 3 eight-bit pixels take 3 bytes plus a
      // pad, while 3 four-bit pixels take 2 bytes and none. A missing final pad is tolerated.
      if (bytes % 2 != 0) in.Skip(std::min<std::size_t>(1, in.Remaining()));
    }
  }
}

// Collects the encoded bytes of a row.
class TRleWriter {
 public:
  TRleWriter(bool fourBit, std::uint8_t* out) : fourBit_(fourBit), out_(out) {}

  std::size_t Size() const { return n_; }

  void Run(int count, std::uint8_t index) {
    Put(static_cast<std::uint8_t>(count));
    // A four-bit run byte repeats the index in both nibbles: 5 × 17 is 0x55, so every pixel
    // decodes as 5. The index must be below 16.
    Put(fourBit_ ? static_cast<std::uint8_t>(index * 17) : index);
  }

  // Pending literal pixels, in groups of at most 255.
  void Literals(const std::uint8_t* indices, int count) {
    while (count > 0) {
      const int group = std::min(count, kMaxCount);
      LiteralGroup(indices, group);
      indices += group;
      count -= group;
    }
  }

  void EndOfLine() {
    Put(kEscape);
    Put(kEndOfLine);
  }

 private:
  void LiteralGroup(const std::uint8_t* indices, int count) {
    // Absolute mode holds only 3 or more pixels, so shorter groups are written as runs: a single
    // pixel is a run of 1, and two four-bit pixels are a run of 2 whose alternating nibbles give
    // both.
    if (count == 1) {
      Put(1);
      Put(fourBit_ ? static_cast<std::uint8_t>(indices[0] << 4) : indices[0]);
    } else if (count == 2 && !fourBit_) {
      Run(1, indices[0]);
      Run(1, indices[1]);
    } else if (count == 2) {
      Put(2);
      Put(static_cast<std::uint8_t>(indices[0] << 4 | (indices[1] & 0x0F)));
    } else {
      Put(kEscape);
      Put(static_cast<std::uint8_t>(count));
      const std::size_t dataStart = n_;
      if (fourBit_) {
        for (int i = 0; i < count; i += 2) {
          const std::uint8_t low = i + 1 < count ? indices[i + 1] & 0x0F : 0;
          Put(static_cast<std::uint8_t>(indices[i] << 4 | low));
        }
      } else {
        for (int i = 0; i < count; ++i) Put(indices[i]);
      }
      if ((n_ - dataStart) % 2 != 0) Put(0);
    }
  }

  // There is no bounds check: the buffer must hold RleRowBound(count) bytes.
  void Put(std::uint8_t b) { out_[n_++] = b; }

  const bool fourBit_;
  std::uint8_t* out_;
  std::size_t n_ = 0;
};

std::size_t EncodeRow(bool fourBit, const std::uint8_t* indices, int count, std::uint8_t* out) {
  TRleWriter writer(fourBit, out);
  int literalStart = 0;
  int p = 0;
  while (p < count) {
    // Two equal neighbours start a run: pending literals are flushed first, then the run grows up
    // to 255 pixels. Indices 4, 4, 4, 7 give a run of 3 and then a single 7.
    if (p + 1 < count && indices[p] == indices[p + 1]) {
      writer.Literals(indices + literalStart, p - literalStart);
      int run = 1;
      while (p + run < count && run < kMaxCount && indices[p + run] == indices[p]) ++run;
      writer.Run(run, indices[p]);
      p += run;
      literalStart = p;
    } else {
      ++p;
      // A literal stretch is flushed when it reaches 256 pixels, which Literals writes as 255 plus
      // 1.
      if (p - literalStart > kMaxCount) {
        writer.Literals(indices + literalStart, p - literalStart);
        literalStart = p;
      }
    }
  }
  writer.Literals(indices + literalStart, count - literalStart);
  // Every row ends with the end-of-line code; the end-of-bitmap code is left to the caller.
  writer.EndOfLine();
  return writer.Size();
}

}  // namespace

void DecodeRle8(std::span<const std::uint8_t> data, TPxBitmap& bitmap, bool topDown,
                TPxIOProgress* progress, std::span<const TPxRGB> colours) {
  Decode(TRleKind{false}, data, bitmap, topDown, progress, colours);
}

void DecodeRle4(std::span<const std::uint8_t> data, TPxBitmap& bitmap, bool topDown,
                TPxIOProgress* progress, std::span<const TPxRGB> colours) {
  Decode(TRleKind{true}, data, bitmap, topDown, progress, colours);
}

std::size_t EncodeRle8Row(const std::uint8_t* indices, int count, std::uint8_t* out) {
  return EncodeRow(false, indices, count, out);
}

std::size_t EncodeRle4Row(const std::uint8_t* indices, int count, std::uint8_t* out) {
  return EncodeRow(true, indices, count, out);
}

// A lone pixel costs two bytes, which no other grouping exceeds; the
// end-of-line code and a pad byte come on top.
std::size_t RleRowBound(int count) {
  return 2 * static_cast<std::size_t>(std::max(count, 0)) + 4;
}
