#include "codecs/gif/GifLzw.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "base/Endian.h"

namespace {

constexpr int kMinCodeSize = 2;
constexpr int kMaxCodeSize = 9;
constexpr int kMaxIndexBits = 8;  // indices are bytes; the hash fits them
constexpr int kMaxCodeWidth = 12;
constexpr int kTableSize = 1 << kMaxCodeWidth;  // 4096 codes
constexpr int kHashSize = 5003;
constexpr std::size_t kSubBlockBytes = 254;
constexpr std::uint8_t kBlockTerminator = 0;
constexpr std::size_t kExpectedPixelsPerByte = 2;  // first guess of the output size

// Row numbers in the order the codes carry them.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  }
  return rows;
}

// Places decoded indices row by row; those beyond the last row are dropped.
class TPixelSink {
 public:
  TPixelSink(std::uint8_t* pixels, int height, int width, bool interlaced)
      : pixels_(pixels), width_(width), rows_(RowOrder(height, interlaced)) {
    NextRow();
  }

  void Put(std::uint8_t index) {
    if (at_ == nullptr) return;
    *at_++ = index;
    if (--left_ == 0) NextRow();
  }

  // Room for n indices in the current row: where they go, or null.
  std::uint8_t* Take(int n) {
    if (at_ == nullptr || n > left_) return nullptr;
    std::uint8_t* start = at_;
    at_ += n;
    left_ -= n;
    if (left_ == 0) NextRow();
    return start;
  }

 private:
  void NextRow() {
    if (row_ >= rows_.size()) {
      at_ = nullptr;
      return;
    }
    at_ = pixels_ + static_cast<std::size_t>(rows_[row_++]) * width_;
    left_ = width_;
  }

  std::uint8_t* pixels_;
  int width_;
  std::vector<int> rows_;
  std::size_t row_ = 0;
  std::uint8_t* at_ = nullptr;  // next index of the current row
  int left_ = 0;                // indices left in the current row
};

// The joined data sub-blocks, up to a zero length or the end of the stream.
std::vector<std::uint8_t> ReadSubBlocks(TPxStream& stream) {
  std::vector<std::uint8_t> data;
  std::uint8_t length = 0;
  while (stream.ReadExact(&length, 1) && length != 0) {
    const std::size_t start = data.size();
    data.resize(start + length);
    const std::size_t got = stream.Read(data.data() + start, length);
    data.resize(start + got);
    if (got < length) break;
  }
  return data;
}

// Codes packed least significant bit first.
class TCodeReader {
 public:
  explicit TCodeReader(const std::vector<std::uint8_t>& data) : data_(data) {}

  // -1 when the data is used up.
  int Next(int width) {
    while (bitCount_ < width) {
      if (pos_ >= data_.size()) return -1;
      bits_ |= std::uint32_t{data_[pos_++]} << bitCount_;
      bitCount_ += 8;
    }
    const int code = static_cast<int>(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    bitCount_ -= width;
    return code;
  }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t pos_ = 0;
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
};

// The string table of the decoder: each code is a prefix code plus an index.
class TDecodeTable {
 public:
  explicit TDecodeTable(int rootCount) {
    for (int i = 0; i < rootCount; ++i) {
      suffix_[i] = static_cast<std::uint8_t>(i);
      first_[i] = static_cast<std::uint8_t>(i);
      prefix_[i] = -1;
      length_[i] = 1;
    }
  }

  void Add(int code, int prefix, std::uint8_t index) {
    prefix_[code] = static_cast<std::int16_t>(prefix);
    suffix_[code] = index;
    first_[code] = first_[prefix];
    length_[code] = static_cast<std::uint16_t>(length_[prefix] + 1);
  }
  std::uint8_t First(int code) const { return first_[code]; }

  // Writes the string of `code`, last index first, straight into the row
  // when it fits there.
  void Emit(int code, TPixelSink& sink) {
    const int length = length_[code];
    if (std::uint8_t* out = sink.Take(length)) {
      for (int i = length - 1, c = code; i >= 0; --i, c = prefix_[c]) out[i] = suffix_[c];
      return;
    }
    std::size_t n = 0;
    for (int c = code; c >= 0 && n < stack_.size(); c = prefix_[c]) stack_[n++] = suffix_[c];
    while (n > 0) sink.Put(stack_[--n]);
  }

 private:
  std::array<std::int16_t, kTableSize> prefix_{};
  std::array<std::uint8_t, kTableSize> suffix_{};
  std::array<std::uint8_t, kTableSize> first_{};
  std::array<std::uint16_t, kTableSize> length_{};
  std::array<std::uint8_t, kTableSize> stack_{};
};

// False on a code beyond the next free one.
bool DecodeCodes(const std::vector<std::uint8_t>& data, int codeSize, TPixelSink& sink) {
  const int clear = 1 << codeSize;
  const int end = clear + 1;
  TDecodeTable table(clear);
  TCodeReader reader(data);
  int next = clear + 2;
  int width = codeSize + 1;
  int previous = -1;
  for (int code = reader.Next(width); code >= 0 && code != end; code = reader.Next(width)) {
    if (code == clear) {
      next = clear + 2;
      width = codeSize + 1;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      if (code >= next) code = 0;
      table.Emit(code, sink);
      previous = code;
      continue;
    }
    if (code > next) return false;
    if (next < kTableSize) {
      // A code equal to the next free one is the previous string plus its first index.
      const std::uint8_t first = code == next ? table.First(previous) : table.First(code);
      table.Add(next, previous, first);
      ++next;
      if (next == (1 << width) && width < kMaxCodeWidth) ++width;
    }
    table.Emit(code, sink);
    previous = code;
  }
  return true;
}

// Codes packed least significant bit first, 32 bits at a time.
class TCodeWriter {
 public:
  explicit TCodeWriter(std::size_t expectedBytes) { bytes_.resize(expectedBytes + kSlack); }

  void Put(int code, int width) {
    bits_ |= std::uint64_t(code) << bitCount_;
    bitCount_ += width;
    if (bitCount_ < 32) return;
    if (used_ + kSlack > bytes_.size()) bytes_.resize(2 * bytes_.size());
    StoreLE32(bytes_.data() + used_, static_cast<std::uint32_t>(bits_));
    used_ += 4;
    bits_ >>= 32;
    bitCount_ -= 32;
  }

  // The packed bytes, the last one completed with zero bits.
  std::vector<std::uint8_t>& Finish() {
    StoreLE32(bytes_.data() + used_, static_cast<std::uint32_t>(bits_));
    used_ += static_cast<std::size_t>(bitCount_ + 7) / 8;
    bytes_.resize(used_);
    return bytes_;
  }

 private:
  static constexpr std::size_t kSlack = 8;  // room for the next store

  std::vector<std::uint8_t> bytes_;
  std::size_t used_ = 0;
  std::uint64_t bits_ = 0;
  int bitCount_ = 0;
};

// The minimum code size, the bytes in sub-blocks of 254 and the terminator.
std::vector<std::uint8_t> SubBlocks(std::uint8_t codeSize, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() + bytes.size() / kSubBlockBytes + 3);
  out.push_back(codeSize);
  for (std::size_t at = 0; at < bytes.size(); at += kSubBlockBytes) {
    const std::size_t length = std::min(kSubBlockBytes, bytes.size() - at);
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  out.push_back(kBlockTerminator);
  return out;
}

// The encoder's string table: open addressing over kHashSize slots.
class TEncodeTable {
 public:
  TEncodeTable() { Clear(); }
  void Clear() { keys_.fill(-1); }

  // The slot holding `key`, or the empty slot where it belongs.
  int Find(int prefix, int index) const {
    const std::int32_t key = (index << kMaxCodeWidth) + prefix;
    int slot = (index << 4) ^ prefix;
    const int step = slot == 0 ? 1 : kHashSize - slot;
    while (keys_[slot] != -1 && keys_[slot] != key) {
      slot -= step;
      if (slot < 0) slot += kHashSize;
    }
    return slot;
  }
  bool Holds(int slot) const { return keys_[slot] != -1; }
  int Code(int slot) const { return codes_[slot]; }
  void Set(int slot, int prefix, int index, int code) {
    keys_[slot] = (index << kMaxCodeWidth) + prefix;
    codes_[slot] = static_cast<std::uint16_t>(code);
  }

 private:
  std::array<std::int32_t, kHashSize> keys_{};
  std::array<std::uint16_t, kHashSize> codes_{};
};

class TGifEncoder {
 public:
  TGifEncoder(int codeSize, std::size_t pixels)
      : codeSize_(codeSize),
        clear_(1 << codeSize),
        writer_(pixels / kExpectedPixelsPerByte) {
    ResetWidth();
  }

  std::vector<std::uint8_t>& Encode(const std::uint8_t* pixels, int height, int width,
                                    bool interlaced) {
    Emit(clear_);
    const int rootMask = clear_ - 1;
    int prefix = -1;
    for (int y : RowOrder(height, interlaced)) {
      const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        const int index = row[x] & rootMask;
        prefix = prefix < 0 ? index : Add(prefix, index);
      }
    }
    if (prefix >= 0) Emit(prefix);
    Emit(clear_ + 1);
    return writer_.Finish();
  }

 private:
  // The code that stands for `prefix` followed by `index` from now on.
  int Add(int prefix, int index) {
    const int slot = table_.Find(prefix, index);
    if (table_.Holds(slot)) return table_.Code(slot);
    Emit(prefix);
    if (next_ < kTableSize) {
      table_.Set(slot, prefix, index, next_++);
    } else {
      // The clear code goes out at the old width; the new one follows it.
      writer_.Put(clear_, width_);
      table_.Clear();
      next_ = clear_ + 2;
      ResetWidth();
    }
    return index;
  }

  void Emit(int code) {
    writer_.Put(code, width_);
    if (next_ <= maxCode_) return;
    ++width_;
    maxCode_ = width_ == kMaxCodeWidth ? kTableSize : (1 << width_) - 1;
  }

  void ResetWidth() {
    width_ = codeSize_ + 1;
    maxCode_ = (1 << width_) - 1;
  }

  int codeSize_;
  int clear_;
  int next_ = (1 << codeSize_) + 2;
  int width_ = 0;
  int maxCode_ = 0;
  TEncodeTable table_;
  TCodeWriter writer_;
};

}  // namespace

void DecodeGifLzw(TPxStream& stream, int height, int width, std::uint8_t* pixels,
                  bool interlaced) {
  const std::int64_t start = stream.Position();
  std::uint8_t codeSize = 0;
  if (!stream.ReadExact(&codeSize, 1) || codeSize < kMinCodeSize || codeSize > kMaxCodeSize) {
    stream.Seek(start);
    return;
  }
  const std::vector<std::uint8_t> data = ReadSubBlocks(stream);
  if (data.empty()) return;
  // An empty frame takes no indices.
  TPixelSink sink(pixels, width > 0 ? height : 0, width, interlaced);
  if (!DecodeCodes(data, codeSize, sink)) stream.Seek(start);
}

bool EncodeGifLzw(TPxStream& stream, int height, int width, int bits, const std::uint8_t* pixels,
                  bool interlaced) {
  const std::size_t count = width > 0 && height > 0 ? std::size_t(width) * height : 0;
  const int codeSize = std::clamp(bits, kMinCodeSize, kMaxIndexBits);
  auto encoder = std::make_unique<TGifEncoder>(codeSize, count);
  const std::vector<std::uint8_t> out = SubBlocks(
      static_cast<std::uint8_t>(codeSize), encoder->Encode(pixels, height, width, interlaced));
  return stream.Write(out.data(), out.size());
}
