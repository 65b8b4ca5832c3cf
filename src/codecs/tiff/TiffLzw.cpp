#include "codecs/tiff/TiffLzw.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codecs/tiff/BitReverse.h"
#include "io/Stream.h"

namespace {

// The largest code of a width.
constexpr int MaxCodeOf(int width) { return (1 << width) - 1; }

class TPxLzwDecoderState final : public TPxLzwStripState {
 public:
  TPxLzwDecoderState(std::span<const std::uint8_t> data, int fillOrder)
      : data_(data), bitCount_(data.size() * 8) {
    if (fillOrder == 2) {  // read the codes from bit-reversed bytes
      reversed_.assign(data.begin(), data.end());
      for (std::uint8_t& b : reversed_) b = InFillOrder(b, fillOrder);
      data_ = reversed_;
    }
    for (int c = 0; c < 256; ++c) {
      suffix_[c] = first_[c] = static_cast<std::uint8_t>(c);
      length_[c] = 1;
    }
  }

  const std::uint8_t* NextRow(std::size_t rowBytes) {
    if (failed_) return nullptr;
    // What the last code decoded beyond the previous row moves to the front.
    std::copy(out_.begin() + static_cast<std::ptrdiff_t>(handedOut_),
              out_.begin() + static_cast<std::ptrdiff_t>(filled_), out_.begin());
    filled_ -= handedOut_;
    if (out_.size() < rowBytes + kLzwTableSize) out_.resize(rowBytes + kLzwTableSize);
    while (filled_ < rowBytes && !ended_) {
      if (!DecodeCode()) {
        failed_ = true;
        return nullptr;
      }
    }
    if (filled_ < rowBytes) {
      std::fill(out_.begin() + static_cast<std::ptrdiff_t>(filled_),
                out_.begin() + static_cast<std::ptrdiff_t>(rowBytes), 0);
      filled_ = rowBytes;
    }
    handedOut_ = rowBytes;
    return out_.data();
  }

 private:
  static constexpr int kNoCode = -1;

  // The next code, or kNoCode when the data has fewer bits than the width.
  int ReadCode() {
    if (bitPos_ + static_cast<std::size_t>(width_) > bitCount_) return kNoCode;
    const std::size_t at = bitPos_ / 8;
    std::uint32_t bits = std::uint32_t{data_[at]} << 16;
    if (at + 1 < data_.size()) bits |= std::uint32_t{data_[at + 1]} << 8;
    if (at + 2 < data_.size()) bits |= data_[at + 2];
    const int shift = 24 - static_cast<int>(bitPos_ % 8) - width_;
    bitPos_ += static_cast<std::size_t>(width_);
    return static_cast<int>(bits >> shift) & MaxCodeOf(width_);
  }

  // Decodes one code into the output; false on a broken code stream.
  bool DecodeCode() {
    int code = ReadCode();
    if (code == kNoCode || code == kLzwEoiCode) return End();
    if (code == kLzwClearCode) {
      while (code == kLzwClearCode) {
        ResetTable();
        code = ReadCode();
      }
      if (code == kNoCode || code == kLzwEoiCode) return End();
      if (code >= nextFree_) return false;
      Output(code);
      previous_ = code;
      return true;
    }
    if (code > nextFree_) return End();
    if (code == nextFree_) {
      if (previous_ == kNoCode) return false;
      if (!AddEntry(previous_, first_[previous_])) return false;
    } else if (!AddEntry(previous_ == kNoCode ? code : previous_, first_[code])) {
      return false;
    }
    Output(code);
    previous_ = code;
    return true;
  }

  bool End() {
    ended_ = true;
    return true;
  }

  void ResetTable() {
    nextFree_ = kLzwFirstFreeCode;
    width_ = kLzwMinCodeWidth;
    previous_ = kNoCode;
  }

  // The table's next entry: prefix's string + byte; the width grows one
  // code early, as TIFF LZW writers do.
  bool AddEntry(int prefix, std::uint8_t byte) {
    if (nextFree_ >= kLzwTableSize) return false;
    prefix_[nextFree_] = static_cast<std::uint16_t>(prefix);
    suffix_[nextFree_] = byte;
    first_[nextFree_] = first_[prefix];
    length_[nextFree_] = static_cast<std::uint16_t>(length_[prefix] + 1);
    ++nextFree_;
    if (nextFree_ >= MaxCodeOf(width_) && width_ < kLzwMaxCodeWidth) ++width_;
    return true;
  }

  // Writes the code's string after the decoded bytes; the buffer always has
  // room for one string beyond a row.
  void Output(int code) {
    std::uint8_t* end = out_.data() + filled_ + length_[code];
    std::uint8_t* at = end;
    for (int c = code; at > end - length_[code]; c = prefix_[c]) *--at = suffix_[c];
    filled_ += length_[code];
  }

  std::span<const std::uint8_t> data_;
  std::vector<std::uint8_t> reversed_;
  std::size_t bitPos_ = 0;
  std::size_t bitCount_;
  // Only entries below nextFree_ are ever read.
  std::array<std::uint16_t, kLzwTableSize> prefix_;
  std::array<std::uint8_t, kLzwTableSize> suffix_;
  std::array<std::uint8_t, kLzwTableSize> first_;
  std::array<std::uint16_t, kLzwTableSize> length_;
  int nextFree_ = kLzwFirstFreeCode;
  int width_ = kLzwMinCodeWidth;
  int previous_ = kNoCode;
  std::vector<std::uint8_t> out_;
  std::size_t filled_ = 0;
  std::size_t handedOut_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// The hashed string table of the classic compress algorithm.
class TPxLzwEncoderState final : public TPxLzwStripState {
 public:
  TPxLzwEncoderState() { ClearHash(); }

  void Start(std::uint8_t first, TPxStream& stream) {
    PutCode(kLzwClearCode, stream);
    prefix_ = first;
  }

  void Encode(std::span<const std::uint8_t> bytes, TPxStream& stream) {
    for (const std::uint8_t c : bytes) {
      const std::int32_t key = (std::int32_t{c} << kLzwMaxCodeWidth) + prefix_;
      int slot = (c << kHashShift) ^ prefix_;
      if (Find(key, slot)) {
        prefix_ = codes_[slot];
        continue;
      }
      PutCode(prefix_, stream);
      prefix_ = c;
      if (nextFree_ > kLastCode) {
        ClearHash();
        nextFree_ = kLzwFirstFreeCode;
        PutCode(kLzwClearCode, stream);
        width_ = kLzwMinCodeWidth;
        maxCode_ = MaxCodeOf(width_);
      } else {
        keys_[slot] = key;
        codes_[slot] = static_cast<std::uint16_t>(nextFree_++);
      }
    }
  }

  bool Finish(TPxStream& stream) {
    PutCode(prefix_, stream);
    PutCode(kLzwEoiCode, stream);
    if (bitCount_ > 0) PutByte(static_cast<std::uint8_t>(bits_ >> 24), stream);
    FlushBlock(stream);
    return ok_;
  }

  bool Ok() const { return ok_; }

 private:
  static constexpr int kHashSize = 5003;
  static constexpr int kHashShift = 4;
  static constexpr std::int32_t kEmpty = -1;
  // The table is restarted instead of assigning codes above this one.
  static constexpr int kLastCode = 4093;
  static constexpr std::size_t kBlockSize = 254;

  void ClearHash() { keys_.fill(kEmpty); }

  // Probes from `slot` for `key`; leaves `slot` at the match or at the empty
  // slot where the key belongs.
  bool Find(std::int32_t key, int& slot) const {
    if (keys_[slot] == key) return true;
    if (keys_[slot] == kEmpty) return false;
    const int step = slot == 0 ? 1 : kHashSize - slot;
    do {
      slot -= step;
      if (slot < 0) slot += kHashSize;
      if (keys_[slot] == key) return true;
    } while (keys_[slot] != kEmpty);
    return false;
  }

  void PutCode(int code, TPxStream& stream) {
    bits_ |= static_cast<std::uint32_t>(code) << (32 - bitCount_ - width_);
    bitCount_ += width_;
    while (bitCount_ >= 8) {
      PutByte(static_cast<std::uint8_t>(bits_ >> 24), stream);
      bits_ <<= 8;
      bitCount_ -= 8;
    }
    if (nextFree_ >= maxCode_ && width_ < kLzwMaxCodeWidth) {
      ++width_;
      maxCode_ = MaxCodeOf(width_);
    }
  }

  void PutByte(std::uint8_t b, TPxStream& stream) {
    block_[blockSize_++] = b;
    if (blockSize_ == kBlockSize) FlushBlock(stream);
  }

  void FlushBlock(TPxStream& stream) {
    if (blockSize_ > 0 && !stream.Write(block_.data(), blockSize_)) ok_ = false;
    blockSize_ = 0;
  }

  std::array<std::int32_t, kHashSize> keys_;
  std::array<std::uint16_t, kHashSize> codes_{};
  int width_ = kLzwMinCodeWidth;
  int maxCode_ = MaxCodeOf(kLzwMinCodeWidth);
  int nextFree_ = kLzwFirstFreeCode;
  int prefix_ = 0;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
  std::array<std::uint8_t, kBlockSize> block_{};
  std::size_t blockSize_ = 0;
  bool ok_ = true;
};

}  // namespace

const std::uint8_t* TiffLzwDecode(std::span<const std::uint8_t> compressed, std::size_t rowBytes,
                                  TPxLzwState& state, int fillOrder) {
  if (compressed.empty()) {
    state.reset();
    return nullptr;
  }
  if (!state) state = std::make_unique<TPxLzwDecoderState>(compressed, fillOrder);
  auto* decoder = dynamic_cast<TPxLzwDecoderState*>(state.get());
  return decoder != nullptr ? decoder->NextRow(rowBytes) : nullptr;
}

bool TiffLzwEncode(std::span<const std::uint8_t> row, TPxStream& stream, TPxLzwState& state) {
  if (row.empty()) {
    auto* encoder = dynamic_cast<TPxLzwEncoderState*>(state.get());
    const bool ok = encoder == nullptr || encoder->Finish(stream);
    state.reset();
    return ok;
  }
  if (!state) {
    auto encoder = std::make_unique<TPxLzwEncoderState>();
    encoder->Start(row.front(), stream);
    row = row.subspan(1);
    state = std::move(encoder);
  }
  auto* encoder = dynamic_cast<TPxLzwEncoderState*>(state.get());
  if (encoder == nullptr) return false;
  encoder->Encode(row, stream);
  return encoder->Ok();
}
