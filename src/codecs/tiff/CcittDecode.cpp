#include <algorithm>
#include <array>
#include <cstdint>

#include "base/Endian.h"
#include "codecs/tiff/BitReverse.h"
#include "codecs/tiff/Ccitt.h"
#include "codecs/tiff/CcittChanges.h"
#include "codecs/tiff/CcittTables.h"

namespace {

constexpr int kEolZeros = 11;
constexpr std::uint8_t kWhiteByte = 0xFF;
constexpr std::uint8_t kBlackByte = 0x00;
// A run longer than any row; sums of make-up codes stop growing there.
constexpr int kRunLimit = 1 << 30;

// Run codes looked up by their next 13 bits.
struct TPxRunEntry {
  std::int16_t run = 0;
  std::uint8_t length = 0;  // 0: no code
};
using TPxRunLookup = std::array<TPxRunEntry, 1 << kMaxRunCodeLength>;

TPxRunLookup BuildLookup(TPxFaxColour colour) {
  TPxRunLookup lookup{};
  for (const TPxRunCode& c : RunCodes(colour)) {
    const int free = kMaxRunCodeLength - c.code.length;
    const int first = c.code.bits << free;
    for (int i = 0; i < 1 << free; ++i) {
      lookup[static_cast<std::size_t>(first | i)] = {static_cast<std::int16_t>(c.run),
                                                     c.code.length};
    }
  }
  return lookup;
}

const std::array<TPxRunLookup, 2> kRunLookups = {BuildLookup(kFaxWhite), BuildLookup(kFaxBlack)};

enum class TPxFaxMode { kPass, kHorizontal, kVertical };

struct TPxModeCode {
  TPxFaxCode code;
  TPxFaxMode mode;
  int distance;  // a1 - b1 of the vertical modes
};

constexpr TPxModeCode Vertical(int distance) {
  return {kVerticalCodes[distance + kMaxVerticalDistance], TPxFaxMode::kVertical, distance};
}

// Shortest codes first.
constexpr std::array<TPxModeCode, 9> kModeCodes = {{
    Vertical(0),
    Vertical(1),
    Vertical(-1),
    {kHorizontalCode, TPxFaxMode::kHorizontal, 0},
    {kPassCode, TPxFaxMode::kPass, 0},
    Vertical(2),
    Vertical(-2),
    Vertical(3),
    Vertical(-3),
}};

// The mode code that the next kExtensionPrefix.length bits begin with; one
// of code length 0 when none does.
constexpr auto kModeLookup = [] {
  std::array<TPxModeCode, 1 << kExtensionPrefix.length> lookup{};
  for (std::size_t next = 0; next < lookup.size(); ++next) {
    for (const TPxModeCode& mode : kModeCodes) {
      if (next >> (kExtensionPrefix.length - mode.code.length) == mode.code.bits) {
        lookup[next] = mode;
        break;
      }
    }
  }
  return lookup;
}();

// Paints pixels from..to-1 (0 <= from <= to <= the row's bits) with the
// bits of `Ink`, 0x00 or 0xFF.
template <std::uint8_t Ink>
void PaintBits(std::span<std::uint8_t> row, int from, int to) {
  if (from >= to) return;
  const auto begin = static_cast<unsigned>(from);
  const auto end = static_cast<unsigned>(to) - 1;  // the last painted bit
  const std::size_t first = begin / 8;
  const std::size_t last = end / 8;
  const auto head = static_cast<std::uint8_t>(0xFFu >> (begin % 8));     // from on
  const auto tail = static_cast<std::uint8_t>(0xFF00u >> (end % 8 + 1));  // up to to-1
  const auto paint = [](std::uint8_t& byte, std::uint8_t mask) {
    byte = static_cast<std::uint8_t>(Ink == kBlackByte ? byte & ~mask : byte | mask);
  };
  if (first == last) {
    paint(row[first], head & tail);
    return;
  }
  paint(row[first], head);
  for (std::size_t i = first + 1; i < last; ++i) row[i] = Ink;
  paint(row[last], tail);
}

// Paints the runs between pairs of changes, each cut at `width`.
template <std::uint8_t Ink>
void PaintRuns(std::span<std::uint8_t> row, const int* changes, int count, int width) {
  for (int i = 0; i < count; i += 2) {
    PaintBits<Ink>(row, std::min(changes[i], width), std::min(changes[i + 1], width));
  }
}

// The size of a change buffer: a -1, the changes and the sentinels. A row
// has at most `width` changes, as they increase and stay below it, and at
// most one for each bit of the strip, as every code that adds one takes at
// least a bit, so a hostile width allocates no more than the data allows.
std::size_t ChangesRoom(std::span<const std::uint8_t> strip, int width) {
  const std::size_t most = std::min(static_cast<std::size_t>(width), strip.size() * 8);
  return most + 1 + kReferenceSentinels;
}

}  // namespace

// Appends the changes of the row being decoded.
class TPxCcittDecoder::TChangeList {
 public:
  // `changes`: room for a row's changes, after a -1.
  explicit TChangeList(int* changes) : begin_(changes), end_(changes) {}

  // Two changes at one place cancel, so the list matches the row's pixels.
  // Changes only increase along a row, so the -1 before the first one keeps
  // the list within its room.
  void Add(int position) {
    if (end_[-1] == position) --end_;
    else *end_++ = position;
  }
  int Count() const { return static_cast<int>(end_ - begin_); }

 private:
  int* begin_;
  int* end_;
};

TPxCcittDecoder::TBitReader::TBitReader(std::span<const std::uint8_t> data, int fillOrder)
    : bytes_(data.size() + sizeof(std::uint32_t)), size_(data.size() * 8) {
  std::transform(data.begin(), data.end(), bytes_.begin(),
                 [fillOrder](std::uint8_t b) { return InFillOrder(b, fillOrder); });
}

// pos_ never passes size_, so the four bytes loaded lie within bytes_.
inline std::uint32_t TPxCcittDecoder::TBitReader::Peek(int n) const {
  return LoadBE32(&bytes_[pos_ / 8]) << (pos_ % 8) >> (32 - n);
}

bool TPxCcittDecoder::TBitReader::Skip(int n) {
  if (pos_ + static_cast<std::size_t>(n) > size_) return false;
  pos_ += static_cast<std::size_t>(n);
  return true;
}

TPxCcittDecoder::TPxCcittDecoder(std::span<const std::uint8_t> strip, int width, int compression,
                                 std::uint32_t t4Options, int fillOrder)
    : bits_(strip, fillOrder), width_(std::max(width, 0)), compression_(compression),
      t4Options_(t4Options),
      reference_(std::make_unique_for_overwrite<int[]>(ChangesRoom(strip, width_))),
      changes_(std::make_unique_for_overwrite<int[]>(ChangesRoom(strip, width_))) {
  // Before the first row: a white one, without changes.
  reference_[0] = changes_[0] = -1;
  std::fill_n(&reference_[1], kReferenceSentinels, width_);
}

void TPxCcittDecoder::DecodeRow(std::span<std::uint8_t> row, bool inverted) {
  std::fill(row.begin(), row.end(), inverted ? kBlackByte : kWhiteByte);
  int* changes = &changes_[1];
  TChangeList list(changes);
  bool twoD = compression_ == kCcittGroup4;
  if (compression_ == kCcittGroup3 && SkipEols() && (t4Options_ & kT4TwoDimensional) != 0) {
    twoD = bits_.Peek(kTwoDTag.length) == kTwoDTag.bits;
    bits_.Skip(kTwoDTag.length);
  }
  if (!ended_) {
    if (twoD) DecodeTwoD(list);
    else DecodeOneD(list);
  }
  if (compression_ == kCcittModifiedHuffman) bits_.AlignToByte();

  const int count = list.Count();
  std::fill_n(changes + count, kReferenceSentinels, width_);
  const int width = std::min(width_, static_cast<int>(row.size() * 8));
  if (inverted) PaintRuns<kWhiteByte>(row, changes, count, width);
  else PaintRuns<kBlackByte>(row, changes, count, width);
  reference_.swap(changes_);
}

// Skips fill bits and EOL codes; true when there was at least one EOL. In
// a strip whose first row starts with an EOL every row does, so whatever
// comes before the next EOL (the rest of a damaged row) is skipped too.
bool TPxCcittDecoder::SkipEols() {
  if (rowsWithEol_ == kUnknown) {
    // An EOL, perhaps after fill bits, begins with at least 11 zeros.
    rowsWithEol_ = bits_.Peek(kEolZeros) == 0 ? kYes : kNo;
  }
  if (rowsWithEol_ == kYes) {
    while (!bits_.AtEnd() && bits_.Peek(kEolCode.length) != kEolCode.bits) bits_.Skip(1);
  }
  bool found = false;
  for (;;) {
    const std::size_t start = bits_.Position();
    int zeros = 0;
    while (!bits_.AtEnd() && bits_.Peek(1) == 0) {
      bits_.Skip(1);
      ++zeros;
    }
    if (zeros >= kEolZeros && bits_.Skip(1)) {
      found = true;
      continue;
    }
    bits_.SetPosition(start);
    return found;
  }
}

void TPxCcittDecoder::DecodeOneD(TChangeList& changes) {
  const int width = width_;
  int at = 0;
  int colour = kFaxWhite;
  while (at < width) {
    const int run = ReadRun(colour);
    if (run < 0) return;
    at = static_cast<int>(std::min<std::int64_t>(std::int64_t{at} + run, width));
    if (at < width) changes.Add(at);
    colour ^= 1;
  }
}

void TPxCcittDecoder::DecodeTwoD(TChangeList& changes) {
  const int width = width_;
  int a0 = -1;
  int colour = kFaxWhite;
  TPxReferenceCursor reference(&reference_[1]);
  while (a0 < width) {
    const auto [b1, b2] = reference.Find(a0, colour);
    const TPxModeCode& match = kModeLookup[bits_.Peek(kExtensionPrefix.length)];
    if (match.code.length == 0 || !bits_.Skip(match.code.length)) {
      // EOL (end of the facsimile block in Group 4), an extension or damage.
      if (compression_ == kCcittGroup4 && bits_.Peek(kEolCode.length) == kEolCode.bits) ended_ = true;
      return;
    }
    const int start = std::max(a0, 0);
    if (match.mode == TPxFaxMode::kVertical) {  // the commonest first
      const std::int64_t a1 = std::int64_t{b1} + match.distance;  // b1 may be the width
      a0 = static_cast<int>(std::clamp<std::int64_t>(a1, start, width));
      if (a0 < width) changes.Add(a0);
      colour ^= 1;
    } else if (match.mode == TPxFaxMode::kPass) {
      a0 = b2;
    } else {
      const int first = ReadRun(colour);
      const int second = first < 0 ? -1 : ReadRun(colour ^ 1);
      if (second < 0) return;
      // In 64 bits: runs may reach past any width.
      const auto a1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{start} + first, width));
      a0 = static_cast<int>(std::min<std::int64_t>(std::int64_t{a1} + second, width));
      if (a1 < width) changes.Add(a1);
      if (a0 < width) changes.Add(a0);
    }
  }
}

// A run of make-up codes and a terminating code; -1 when the bits are no
// run code of the colour or the data ends.
inline int TPxCcittDecoder::ReadRun(int colour) {
  int run = 0;
  for (;;) {
    const TPxRunEntry& entry =
        kRunLookups[static_cast<std::size_t>(colour)][bits_.Peek(kMaxRunCodeLength)];
    if (entry.length == 0 || !bits_.Skip(entry.length)) return -1;
    run = std::min(run + entry.run, kRunLimit);
    if (entry.run <= kMaxTerminatingRun) return run;
  }
}

