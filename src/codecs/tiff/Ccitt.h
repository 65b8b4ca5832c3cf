#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TPxStream;

// CCITT bilevel coding of TIFF strips (compressions 2, 3 and 4).

constexpr int kCcittModifiedHuffman = 2;
constexpr int kCcittGroup3 = 3;
constexpr int kCcittGroup4 = 4;
// T4Options bit 0: two-dimensional coding.
constexpr std::uint32_t kT4TwoDimensional = 1;

// What one strip's encoder carries from row to row.
struct TPxCcittEncodeState {
  std::uint32_t carry = 0;  // pending bits, the last one in bit 0
  int carryBits = 0;        // 0 to 7
  std::vector<int> reference;  // changing elements of the previous row
  bool started = false;
};

// Each encodes one row of `width` pixels, 1 bit per pixel with 0 white
// (WhiteIsZero), the leftmost pixel in the most significant bit, and
// writes the finished bytes; fill order 2 fills each byte from its least
// significant bit. An empty row finishes the strip. Each returns false when
// a write to the stream failed.
//
// Modified Huffman: each row one-dimensional, padded to a whole byte.
bool ModifiedHuffmanEncodeRow(std::span<const std::uint8_t> row, int width, TPxStream& stream,
                              int fillOrder, TPxCcittEncodeState& state);
// Group 3, one-dimensional: each row an EOL and its one-dimensional code,
// not aligned; the strip ends with zero bits up to a whole byte.
bool Group3OneDEncodeRow(std::span<const std::uint8_t> row, int width, TPxStream& stream,
                         int fillOrder, TPxCcittEncodeState& state);
// Group 3, two-dimensional: EOL, tag bit 1 and the one-dimensional code for
// the strip's first row, EOL, tag bit 0 and the two-dimensional code for the
// others; the strip ends with an EOL and zero bits up to a whole byte.
bool Group3TwoDEncodeRow(std::span<const std::uint8_t> row, int width, TPxStream& stream,
                         int fillOrder, TPxCcittEncodeState& state);
// Group 4: every row two-dimensional, the first against a white row; the
// strip ends with two EOLs and zero bits up to a whole byte.
bool Group4EncodeRow(std::span<const std::uint8_t> row, int width, TPxStream& stream,
                     int fillOrder, TPxCcittEncodeState& state);

// Decodes the rows of one strip. Damaged data gives wrong pixels, never a
// failure: a row stops at the first code that does not fit and keeps the
// rest white, runs past the row end there, and nothing is read past the
// strip.
class TPxCcittDecoder {
 public:
  // `compression` is 2, 3 or 4; `t4Options` matters to compression 3.
  TPxCcittDecoder(std::span<const std::uint8_t> strip, int width, int compression,
                  std::uint32_t t4Options, int fillOrder);

  // The next row into `row` ((width + 7) / 8 bytes or more): 1 for white,
  // 0 for black (the other way round when `inverted`), the leftmost pixel in
  // the most significant bit.
  void DecodeRow(std::span<std::uint8_t> row, bool inverted = false);

 private:
  class TBitReader {
   public:
    TBitReader(std::span<const std::uint8_t> data, int fillOrder);
    // The next n (1 to 16) bits; zeros stand in past the end.
    std::uint32_t Peek(int n) const;
    // False, consuming nothing, when fewer than n bits remain.
    bool Skip(int n);
    bool AtEnd() const { return pos_ >= size_; }
    void AlignToByte() { pos_ = (pos_ + 7) / 8 * 8; }
    std::size_t Position() const { return pos_; }
    void SetPosition(std::size_t pos) { pos_ = pos; }

   private:
    // The data most significant bit first, then zeros enough for a Peek
    // at the end, so that no Peek needs a bounds check.
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::size_t size_;
  };

  class TChangeList;

  bool SkipEols();
  void DecodeOneD(TChangeList& changes);
  void DecodeTwoD(TChangeList& changes);
  int ReadRun(int colour);

  TBitReader bits_;
  int width_;
  int compression_;
  std::uint32_t t4Options_;
  // Changes of the previous and of the current row, after a -1 that stands
  // for "no change yet" and, once the row is done, followed by sentinels;
  // room enough that they never grow while decoding.
  std::unique_ptr<int[]> reference_;
  std::unique_ptr<int[]> changes_;
  enum TKnown { kUnknown, kYes, kNo };
  TKnown rowsWithEol_ = kUnknown;  // Group 3: whether rows start with EOL
  bool ended_ = false;             // Group 4: end of facsimile block
};
