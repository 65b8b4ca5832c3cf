#include "codecs/tiff/TiffLzw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "base/Endian.h"
#include "codecs/tiff/BitReverse.h"
#include "io/Stream.h"

namespace {

// The largest code of a width.
constexpr int MaxCodeOf(int width) { return (1 << width) - 1; }

// Codes of a strip, most significant bit first.
class TCodeReader {
 public:
  // Above every code, so that it is never taken for one in the table.
  static constexpr int kNoData = 1 << 16;

  explicit TCodeReader(std::span<const std::uint8_t> data) : data_(data) {}

  // The next code, or kNoData when the data has fewer bits than the width.
  int Read(int width) {
    if (count_ < width) {
      Refill();
      if (count_ < width) return kNoData;
    }
    count_ -= width;
    return static_cast<int>(bits_ >> count_) & MaxCodeOf(width);
  }

 private:
  // Tops up the bit buffer to at least 56 bits while data lasts.
  void Refill() {
    const std::size_t size = data_.size();
    if (pos_ + sizeof(std::uint64_t) <= size) {
      const int bytes = (63 - count_) / 8;
      bits_ = bits_ << (8 * bytes) | LoadBE64(&data_[pos_]) >> (64 - 8 * bytes);
      pos_ += static_cast<std::size_t>(bytes);
      count_ += 8 * bytes;
      return;
    }
    while (count_ <= 56 && pos_ < size) {
      bits_ = bits_ << 8 | data_[pos_++];
      count_ += 8;
    }
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  std::uint64_t bits_ = 0;  // the low count_ bits are unread
  int count_ = 0;
};

class TPxLzwDecoderState final : public TPxLzwStripState {
 public:
  TPxLzwDecoderState(std::span<const std::uint8_t> data, int fillOrder) : reader_(data) {
    if (fillOrder == 2) {  // read the codes from bit-reversed bytes
      reversed_.assign(data.begin(), data.end());
      for (std::uint8_t& b : reversed_) b = InFillOrder(b, fillOrder);
      reader_ = TCodeReader(reversed_);
    }
    for (int c = 0; c < 256; ++c) {
      const auto byte = static_cast<std::uint8_t>(c);
      table_[c] = {HeadByte(byte, 0), 0, 1, byte};
    }
  }

  const std::uint8_t* NextRow(std::size_t rowBytes) {
    if (failed_) return nullptr;
    // What the last code decoded beyond the previous row moves to the front.
    std::copy(out_.begin() + static_cast<std::ptrdiff_t>(handedOut_),
              out_.begin() + static_cast<std::ptrdiff_t>(filled_), out_.begin());
    filled_ -= handedOut_;
    if (out_.size() < rowBytes + kLzwTableSize + kHeadBytes) {
      out_.resize(rowBytes + kLzwTableSize + kHeadBytes);
    }
    if (filled_ < rowBytes && !ended_ && !Decode(rowBytes)) {
      failed_ = true;
      return nullptr;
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
  static constexpr int kNoData = TCodeReader::kNoData;
  static constexpr int kNoCode = -1;  // no previous code

  // A string of the table: its first bytes (up to kHeadBytes, in memory
  // order), its last byte, the code of the string before that byte and its
  // length. Strings up to kHeadBytes long are written with one store.
  struct Entry {
    std::uint64_t head;
    std::uint16_t prefix;
    std::uint16_t length;
    std::uint8_t suffix;
  };
  static constexpr int kHeadBytes = sizeof(std::uint64_t);

  static std::uint64_t HeadByte(std::uint8_t byte, int index) {
    const int shift = std::endian::native == std::endian::little ? 8 * index : 56 - 8 * index;
    return std::uint64_t{byte} << shift;
  }
  static std::uint8_t FirstByte(const Entry& entry) {
    std::uint8_t first;
    std::memcpy(&first, &entry.head, 1);
    return first;
  }

  // Where the table stands; the width grows one code early, as TIFF LZW
  // writers do.
  struct Progress {
    int nextFree = kLzwFirstFreeCode;
    int width = kLzwMinCodeWidth;
    int previous = kNoCode;
  };

  // Decodes codes until the buffer holds rowBytes bytes or the codes end;
  // false on a broken code stream. Works on local copies of the reader and
  // the table position, which the output bytes cannot alias.
  bool Decode(std::size_t rowBytes) {
    TCodeReader reader = reader_;
    Progress at = progress_;
    std::uint8_t* out = out_.data() + filled_;
    std::uint8_t* const full = out_.data() + rowBytes;
    bool ok = true;
    while (out < full) {
      int code = reader.Read(at.width);
      // Most codes are in the table and follow another code.
      const bool inTable = code < at.nextFree && code != kLzwClearCode && code != kLzwEoiCode;
      if (inTable && at.previous != kNoCode) {
        ok = AddEntry(at, at.previous, FirstByte(table_[code]));
      } else if (code == kLzwClearCode) {
        code = Restart(reader, at);
        if (code == kNoData || code == kLzwEoiCode) {
          ended_ = true;
          break;
        }
        ok = code < at.nextFree;
      } else if (inTable) {
        ok = AddEntry(at, code, FirstByte(table_[code]));
      } else if (code == at.nextFree) {
        ok = at.previous != kNoCode && AddEntry(at, at.previous, FirstByte(table_[at.previous]));
      } else {  // EOI, the end of the data or a code beyond the table
        ended_ = true;
        break;
      }
      if (!ok) break;
      out = Output(table_[code], out);
      at.previous = code;
    }
    reader_ = reader;
    progress_ = at;
    filled_ = static_cast<std::size_t>(out - out_.data());
    return ok;
  }

  // Empties the table and returns the first code after the Clear codes.
  static int Restart(TCodeReader& reader, Progress& at) {
    int code = kLzwClearCode;
    while (code == kLzwClearCode) {
      at = Progress{};
      code = reader.Read(at.width);
    }
    return code;
  }

  // The table's next entry: prefix's string + byte.
  bool AddEntry(Progress& at, int prefix, std::uint8_t byte) {
    if (at.nextFree >= kLzwTableSize) return false;
    const Entry& head = table_[prefix];
    const int length = head.length + 1;
    table_[at.nextFree] = {
        length <= kHeadBytes ? head.head | HeadByte(byte, length - 1) : head.head,
        static_cast<std::uint16_t>(prefix), static_cast<std::uint16_t>(length), byte};
    ++at.nextFree;
    if (at.nextFree >= MaxCodeOf(at.width) && at.width < kLzwMaxCodeWidth) ++at.width;
    return true;
  }

  // Writes the string at `out` and returns its end. The buffer always has
  // room for one string and a head beyond a row; bytes stored past the
  // string's end are overwritten by the strings that follow.
  std::uint8_t* Output(const Entry& string, std::uint8_t* out) const {
    std::uint8_t* const end = out + string.length;
    const Entry* entry = &string;
    for (std::uint8_t* at = end - 1; at >= out + kHeadBytes; --at) {
      *at = entry->suffix;
      entry = &table_[entry->prefix];
    }
    std::memcpy(out, &string.head, kHeadBytes);
    return end;
  }

  std::vector<std::uint8_t> reversed_;
  TCodeReader reader_;
  // Only entries below progress_.nextFree are ever read.
  std::array<Entry, kLzwTableSize> table_;
  Progress progress_;
  std::vector<std::uint8_t> out_;
  std::size_t filled_ = 0;
  std::size_t handedOut_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// Codes gathered from the most significant end of an accumulator; whole
// bytes go into a block that is written to the stream when full. The width
// grows after a code once the next free code reaches the width's largest
// code.
class TCodeWriter {
 public:
  static constexpr std::size_t kBlockSize = 254;

  explicit TCodeWriter(std::uint8_t* block) : block_(block) {}

  void Put(int code, int nextFree, TPxStream& stream) {
    bits_ = bits_ << width_ | static_cast<std::uint32_t>(code);
    count_ += width_;
    while (count_ >= 8) {
      count_ -= 8;
      PutByte(static_cast<std::uint8_t>(bits_ >> count_), stream);
    }
    if (nextFree >= maxCode_ && width_ < kLzwMaxCodeWidth) {
      ++width_;
      maxCode_ = MaxCodeOf(width_);
    }
  }

  void RestartWidth() {
    width_ = kLzwMinCodeWidth;
    maxCode_ = MaxCodeOf(width_);
  }

  // Pads the last byte with zero bits and writes the block.
  bool Finish(TPxStream& stream) {
    if (count_ > 0) PutByte(static_cast<std::uint8_t>(bits_ << (8 - count_)), stream);
    Flush(stream);
    return ok_;
  }

  bool Ok() const { return ok_; }

 private:
  void PutByte(std::uint8_t b, TPxStream& stream) {
    block_[size_++] = b;
    if (size_ == kBlockSize) Flush(stream);
  }

  void Flush(TPxStream& stream) {
    if (size_ > 0 && !stream.Write(block_, size_)) ok_ = false;
    size_ = 0;
  }

  std::uint8_t* block_;
  std::size_t size_ = 0;
  std::uint64_t bits_ = 0;  // the low count_ bits are pending
  int count_ = 0;
  int width_ = kLzwMinCodeWidth;
  int maxCode_ = MaxCodeOf(kLzwMinCodeWidth);
  bool ok_ = true;
};

// The string table of the classic compress algorithm. Its codes depend only
// on which strings the table holds, so any dictionary gives the same code
// stream; this one hashes into a table eight times larger than the codes
// with linear probing. A slot holds its key (byte << 12 | prefix) above its
// 12-bit code.
class TPxLzwEncoderState final : public TPxLzwStripState {
 public:
  TPxLzwEncoderState() { slots_.fill(kEmpty); }

  void Start(std::uint8_t first, TPxStream& stream) {
    writer_.Put(kLzwClearCode, nextFree_, stream);
    prefix_ = first;
  }

  // Works on local copies of the writer and the table position, which the
  // block's bytes cannot alias.
  void Encode(std::span<const std::uint8_t> bytes, TPxStream& stream) {
    TCodeWriter writer = writer_;
    int prefix = prefix_;
    int nextFree = nextFree_;
    for (const std::uint8_t c : bytes) {
      const std::uint32_t key =
          std::uint32_t{c} << kLzwMaxCodeWidth | static_cast<std::uint32_t>(prefix);
      std::uint32_t slot = key * kHashMultiplier >> (32 - kHashBits);
      std::uint32_t held = slots_[slot];
      while (held != kEmpty && held >> kLzwMaxCodeWidth != key) {
        slot = (slot + 1) & (kHashSlots - 1);
        held = slots_[slot];
      }
      if (held != kEmpty) {
        prefix = static_cast<int>(held & kCodeMask);
        continue;
      }
      writer.Put(prefix, nextFree, stream);
      prefix = c;
      if (nextFree > kLastCode) {
        ClearTable(nextFree);
        nextFree = kLzwFirstFreeCode;
        writer.Put(kLzwClearCode, nextFree, stream);
        writer.RestartWidth();
      } else {
        slots_[slot] = key << kLzwMaxCodeWidth | static_cast<std::uint32_t>(nextFree);
        used_[static_cast<std::size_t>(nextFree++ - kLzwFirstFreeCode)] =
            static_cast<std::uint16_t>(slot);
      }
    }
    writer_ = writer;
    prefix_ = prefix;
    nextFree_ = nextFree;
  }

  bool Finish(TPxStream& stream) {
    writer_.Put(prefix_, nextFree_, stream);
    writer_.Put(kLzwEoiCode, nextFree_, stream);
    return writer_.Finish(stream);
  }

  bool Ok() const { return writer_.Ok(); }

 private:
  static constexpr int kHashBits = 15;
  static constexpr std::uint32_t kHashSlots = 1u << kHashBits;
  static constexpr std::uint32_t kHashMultiplier = 2654435761u;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // its key is no byte and code
  static constexpr std::uint32_t kCodeMask = kLzwTableSize - 1;
  // The table is restarted instead of assigning codes above this one.
  static constexpr int kLastCode = 4093;

  // Empties the slots of codes 258 to nextFree - 1.
  void ClearTable(int nextFree) {
    const auto used = static_cast<std::size_t>(nextFree - kLzwFirstFreeCode);
    for (std::size_t i = 0; i < used; ++i) slots_[used_[i]] = kEmpty;
  }

  std::array<std::uint32_t, kHashSlots> slots_;
  std::array<std::uint16_t, kLastCode + 1 - kLzwFirstFreeCode> used_;  // slot of each code
  std::array<std::uint8_t, TCodeWriter::kBlockSize> block_{};
  TCodeWriter writer_{block_.data()};
  int nextFree_ = kLzwFirstFreeCode;
  int prefix_ = 0;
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
