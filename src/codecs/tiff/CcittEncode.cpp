/*
 * Encodes the rows of a bilevel image as CCITT fax codes, with one call per row and an empty row
 * to end the strip. EncodeRow turns a row into its changing elements and codes them either as runs
 * or as two-dimensional modes against the previous row. The codes are collected in a
 * TPxFaxBitWriter, which passes whole bytes to the stream in the fill order. Between calls, the
 * partial byte and the reference row are kept in the caller's TPxCcittEncodeState. FinishStrip
 * adds the scheme's trailer, pads to a byte and resets that state.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/tiff/BitReverse.h"
#include "codecs/tiff/Ccitt.h"
#include "codecs/tiff/CcittChanges.h"
#include "codecs/tiff/CcittTables.h"
#include "io/Stream.h"

namespace {

// Collects codes most significant bit first; the partial last byte stays
// in the strip's state until the next row.
class TPxFaxBitWriter {
 public:
  TPxFaxBitWriter(TPxCcittEncodeState& state, int fillOrder)
      : state_(state), fillOrder_(fillOrder), bits_(state.carry), count_(state.carryBits) {}

  void Put(TPxFaxCode code) {
    bits_ = (bits_ << code.length | code.bits) & 0xFFFFFFu;
    count_ += code.length;
    while (count_ >= 8) {
      count_ -= 8;
      // The eight bits above the pending ones form the next byte: with 3 pending bits and a 6-bit
      // code, count_ becomes 9, one byte goes out and 1 bit remains pending.
      bytes_.push_back(InFillOrder(static_cast<std::uint8_t>(bits_ >> count_), fillOrder_));
    }
  }

  void PadToByte() {
    if (count_ > 0) Put({0, static_cast<std::uint8_t>(8 - count_)});
  }

  // Writes the whole bytes and keeps the rest for the next row.
  bool Flush(TPxStream& stream) {
    // The leftover bits are saved to the state even when the write that follows fails.
    state_.carry = bits_ & ((1u << count_) - 1);
    state_.carryBits = count_;
    return stream.Write(bytes_.data(), bytes_.size());
  }

 private:
  TPxCcittEncodeState& state_;
  int fillOrder_;
  std::uint32_t bits_;
  int count_;
  std::vector<std::uint8_t> bytes_;
};

// The changing elements of a WhiteIsZero row.
std::vector<int> ChangesOf(std::span<const std::uint8_t> row, int width) {
  std::vector<int> changes;
  int colour = kFaxWhite;
  for (int x = 0; x < width;) {
    const std::uint8_t byte = row[static_cast<std::size_t>(x / 8)];
    // Whole bytes of the current colour hold no change.
    if (x % 8 == 0 && x + 8 <= width && byte == (colour == kFaxWhite ? 0x00 : 0xFF)) {
      x += 8;
      continue;
    }
    const int pixel = byte >> (7 - x % 8) & 1;
    if (pixel != colour) {
      changes.push_back(x);
      colour = pixel;
    }
    ++x;
  }
  return changes;
}

void PutRun(TPxFaxBitWriter& out, int colour, int run) {
  const auto c = static_cast<TPxFaxColour>(colour);
  // A long run takes repeated largest make-up codes, then at most one smaller make-up code. A
  // terminating code then covers the remainder below kMakeUpStep and is written even when that
  // remainder is 0.
  while (run > kMaxMakeUpRun) {
    out.Put(MakeUpCode(c, kMaxMakeUpRun));
    run -= kMaxMakeUpRun;
  }
  if (run >= kMakeUpStep) {
    out.Put(MakeUpCode(c, run / kMakeUpStep * kMakeUpStep));
    run %= kMakeUpStep;
  }
  out.Put(TerminatingCode(c, run));
}

// Runs alternate starting from white. A row that starts black begins with a white run of 0, and a
// row with no changes is a single white run of width.
void PutOneD(TPxFaxBitWriter& out, std::span<const int> changes, int width) {
  int at = 0;
  int colour = kFaxWhite;
  for (const int change : changes) {
    PutRun(out, colour, change - at);
    at = change;
    colour ^= 1;
  }
  if (at < width) PutRun(out, colour, width - at);
}

// The first change of the coding row right of a0, or width.
int NextChange(std::span<const int> changes, int a0, int width) {
  const auto it = std::upper_bound(changes.begin(), changes.end(), a0);
  return it != changes.end() ? *it : width;
}

void PutTwoD(TPxFaxBitWriter& out, std::span<const int> changes, std::span<const int> reference,
             int width) {
  // a0 starts at -1, the imaginary white pixel before the row; the horizontal runs therefore start
  // from max(a0, 0).
  int a0 = -1;
  int colour = kFaxWhite;
  while (a0 < width) {
    const int a1 = NextChange(changes, a0, width);
    const auto [b1, b2] = FindReferenceChanges(reference, a0, colour, width);
    // Pass mode is used when the reference pair ends before a1: a0 jumps to b2 and keeps its
    // colour. Otherwise vertical mode is used when a1 - b1 is within kMaxVerticalDistance; for
    // example 1 selects kVerticalCodes[1 + kMaxVerticalDistance]. Failing both, horizontal mode
    // codes the runs from a0 to a1 and from a1 to a2.
    if (b2 < a1) {
      out.Put(kPassCode);
      a0 = b2;
    } else if (std::abs(a1 - b1) <= kMaxVerticalDistance) {
      out.Put(kVerticalCodes[a1 - b1 + kMaxVerticalDistance]);
      a0 = a1;
      colour ^= 1;
    } else {
      const int a2 = NextChange(changes, a1, width);
      out.Put(kHorizontalCode);
      PutRun(out, colour, a1 - std::max(a0, 0));
      PutRun(out, colour ^ 1, a2 - a1);
      a0 = a2;
    }
  }
}

enum class TPxFaxScheme { kModifiedHuffman, kGroup3OneD, kGroup3TwoD, kGroup4 };

bool FinishStrip(TPxFaxScheme scheme, TPxStream& stream, int fillOrder,
                 TPxCcittEncodeState& state) {
  TPxFaxBitWriter out(state, fillOrder);
  if (scheme == TPxFaxScheme::kGroup3TwoD) out.Put(kEolCode);
  if (scheme == TPxFaxScheme::kGroup4) {
    out.Put(kEolCode);
    out.Put(kEolCode);
  }
  out.PadToByte();
  const bool ok = out.Flush(stream);
  // The state is reset even when the write failed, so the next strip starts with no carry and a
  // white reference row.
  state = {};
  return ok;
}

bool EncodeRow(TPxFaxScheme scheme, std::span<const std::uint8_t> row, int width,
               TPxStream& stream, int fillOrder, TPxCcittEncodeState& state) {
  if (row.empty()) return FinishStrip(scheme, stream, fillOrder, state);
  // Clipping the width to the row's bits keeps ChangesOf within the span.
  width = std::min(width, static_cast<int>(row.size() * 8));
  std::vector<int> changes = ChangesOf(row, width);
  TPxFaxBitWriter out(state, fillOrder);
  switch (scheme) {
    case TPxFaxScheme::kModifiedHuffman:
      PutOneD(out, changes, width);
      out.PadToByte();
      break;
    case TPxFaxScheme::kGroup3OneD:
      out.Put(kEolCode);
      PutOneD(out, changes, width);
      break;
    case TPxFaxScheme::kGroup3TwoD:
      out.Put(kEolCode);
      // The strip's first row is tagged and coded one-dimensionally; every later row is tagged and
      // coded two-dimensionally against the previous row.
      out.Put(state.started ? kTwoDTag : kOneDTag);
      if (state.started) PutTwoD(out, changes, state.reference, width);
      else PutOneD(out, changes, width);
      break;
    case TPxFaxScheme::kGroup4:
      // For a Group 4 strip's first row the reference is empty, so b1 and b2 are both the width,
      // as for an all-white row.
      PutTwoD(out, changes, state.reference, width);
      break;
  }
  state.reference = std::move(changes);
  state.started = true;
  return out.Flush(stream);
}

}  // namespace

bool ModifiedHuffmanEncodeRow(std::span<const std::uint8_t> row, int width, TPxStream& stream,
                              int fillOrder, TPxCcittEncodeState& state) {
  return EncodeRow(TPxFaxScheme::kModifiedHuffman, row, width, stream, fillOrder, state);
}

bool Group3OneDEncodeRow(std::span<const std::uint8_t> row, int width, TPxStream& stream,
                         int fillOrder, TPxCcittEncodeState& state) {
  return EncodeRow(TPxFaxScheme::kGroup3OneD, row, width, stream, fillOrder, state);
}

bool Group3TwoDEncodeRow(std::span<const std::uint8_t> row, int width, TPxStream& stream,
                         int fillOrder, TPxCcittEncodeState& state) {
  return EncodeRow(TPxFaxScheme::kGroup3TwoD, row, width, stream, fillOrder, state);
}

bool Group4EncodeRow(std::span<const std::uint8_t> row, int width, TPxStream& stream,
                     int fillOrder, TPxCcittEncodeState& state) {
  return EncodeRow(TPxFaxScheme::kGroup4, row, width, stream, fillOrder, state);
}
