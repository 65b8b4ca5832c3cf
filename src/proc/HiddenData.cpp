// Hidden data: a record laid into the least significant bits of the colour
// bytes. Record: 4 zero marker bytes, the payload size (signed 32-bit, little
// endian), the payload. Carrier: the first 3 x width bytes of every row, top
// row first; each carrier byte holds one record bit, least significant first.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Endian.h"
#include "proc/HiddenData.h"
#include "proc/ImageProc.h"
#include "proc/RowBands.h"
#include "proc/UndoCaptions.h"

namespace {

constexpr int kHeaderSize = 8;
constexpr int kMarkerSize = 4;
using Header = std::array<std::uint8_t, kHeaderSize>;

std::int64_t CarrierBytes(const TPxBitmap& bitmap) {
  return 3 * static_cast<std::int64_t>(bitmap.Width()) * bitmap.Height();
}

// Calls onByte(byte&) for every carrier byte and onRowEnd() after every row;
// either one ends the walk by returning false.
template <typename OnByte, typename OnRowEnd>
void WalkCarrier(const TPxBitmap& bitmap, OnByte onByte, OnRowEnd onRowEnd) {
  const int height = bitmap.Height();
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(bitmap.Width());
  for (int r = 0; r < height; ++r) {
    std::uint8_t* row = bitmap.Scanline(r);
    if (row == nullptr) return;
    for (std::size_t x = 0; x < rowBytes; ++x) {
      if (!onByte(row[x])) return;
    }
    if (!onRowEnd()) return;
  }
}

Header MakeHeader(std::int32_t size) {
  Header header{};
  if (size == -1) {
    header.fill(0xFF);
    return header;
  }
  StoreLE32(header.data() + kMarkerSize, static_cast<std::uint32_t>(size));
  return header;
}

std::int32_t HeaderSize(const Header& header) {
  return static_cast<std::int32_t>(LoadLE32(header.data() + kMarkerSize));
}

// The record as a byte sequence: header, then payload (null: zero bytes).
struct Record {
  const Header& header;
  const std::uint8_t* payload;

  std::uint8_t Byte(std::int64_t i) const {
    if (i < kHeaderSize) return header[static_cast<std::size_t>(i)];
    return payload != nullptr ? payload[i - kHeaderSize] : 0;
  }
};

// Carrier bytes a write sets: whole record bytes until `total` are complete.
// A total of 0 or less stops after the first record byte or the first row,
// so that no payload byte is read.
std::int64_t CarrierBytesToWrite(std::int64_t total, std::int64_t carrier, std::int64_t rowBytes) {
  if (total >= 1) return std::min(8 * total, carrier);
  return std::min({std::int64_t{8}, rowBytes, carrier});
}

// Every byte value spread over eight bytes of 0 or 1, least significant first.
using SpreadByte = std::array<std::uint8_t, 8>;
const std::array<SpreadByte, 256>& SpreadTable() {
  static const auto table = [] {
    std::array<SpreadByte, 256> t{};
    for (int v = 0; v < 256; ++v) {
      for (int b = 0; b < 8; ++b) t[v][b] = static_cast<std::uint8_t>((v >> b) & 1);
    }
    return t;
  }();
  return table;
}

// The record bits for carrier positions [position, position + n), one per byte.
const std::uint8_t* SpreadRecord(const Record& record, std::int64_t position, std::size_t n,
                                 std::vector<std::uint8_t>& buffer) {
  const std::int64_t first = position / 8;
  const auto skip = static_cast<std::size_t>(position % 8);
  const std::int64_t last = (position + static_cast<std::int64_t>(n) + 7) / 8;
  buffer.resize(static_cast<std::size_t>(last - first) * 8);
  for (std::int64_t i = first; i < last; ++i) {
    std::memcpy(&buffer[static_cast<std::size_t>(i - first) * 8], SpreadTable()[record.Byte(i)].data(), 8);
  }
  return buffer.data() + skip;
}

// Sets each carrier byte's least significant bit to its bit: a byte moves up
// by one, except 255, which carries 0 as 254. Sixteen bytes at a time.
void LayBits(std::uint8_t* carrier, const std::uint8_t* bits, std::size_t n) {
  using Lanes = std::uint8_t __attribute__((vector_size(16)));
  std::size_t i = 0;
  for (; i + sizeof(Lanes) <= n; i += sizeof(Lanes)) {
    Lanes c, b;
    std::memcpy(&c, carrier + i, sizeof c);
    std::memcpy(&b, bits + i, sizeof b);
    const Lanes flip = (c ^ b) & 1;
    const Lanes at255 = reinterpret_cast<Lanes>(c == 255) & flip;
    c = c + flip - (at255 << 1);
    std::memcpy(carrier + i, &c, sizeof c);
  }
  for (; i < n; ++i) {
    const std::uint8_t flip = (carrier[i] ^ bits[i]) & 1;
    if (flip != 0) carrier[i] = carrier[i] == 255 ? 254 : static_cast<std::uint8_t>(carrier[i] + 1);
  }
}

// Rows are laid in bands on `threads` threads; each band spreads its own bits.
void WriteRecord(const TPxBitmap& bitmap, const Record& record, std::int64_t count, int threads) {
  const auto rowBytes = static_cast<std::int64_t>(3) * bitmap.Width();
  if (rowBytes == 0) return;
  const auto rows = static_cast<int>(std::min<std::int64_t>(bitmap.Height(), (count + rowBytes - 1) / rowBytes));
  const auto layBand = [&](int first, int last) {
    std::vector<std::uint8_t> bits;
    for (int r = first; r < last; ++r) {
      const std::int64_t position = r * rowBytes;
      const auto n = static_cast<std::size_t>(std::min(rowBytes, count - position));
      const std::uint8_t* rowBits = SpreadRecord(record, position, n, bits);
      std::uint8_t* row = bitmap.Scanline(r);
      if (row == nullptr) return;
      LayBits(row, rowBits, n);
    }
  };
  ForEachRowBand(rows, threads, layBand, [](int) {});
}

// Gathers the record from the carrier, copying at most `room` payload bytes.
class RecordReader {
 public:
  RecordReader(std::int64_t carrierBytes, std::uint8_t* buffer, std::int32_t room)
      : carrierBytes_(carrierBytes), buffer_(buffer), room_(buffer != nullptr ? room : 0) {}

  bool Take(std::uint8_t carrier) {
    gathered_ |= static_cast<std::uint8_t>((carrier & 1) << bit_);
    if (++bit_ < 8) return true;
    const std::uint8_t byte = gathered_;
    gathered_ = 0;
    bit_ = 0;
    if (complete_ < kHeaderSize) {
      header_[static_cast<std::size_t>(complete_)] = byte;
    } else {
      if (ShouldStop()) return false;
      *buffer_++ = byte;
      --room_;
    }
    ++complete_;
    return true;
  }
  bool RowEnded() const { return !(HeaderComplete() && ShouldStop()); }

  // The recorded payload size, or 0 when there is no valid record.
  std::int32_t Result() const { return HeaderComplete() && HeaderValid() ? HeaderSize(header_) : 0; }

 private:
  bool HeaderComplete() const { return complete_ >= kHeaderSize; }
  bool HeaderValid() const {
    return std::all_of(header_.begin(), header_.begin() + kMarkerSize,
                       [](std::uint8_t b) { return b == 0; }) &&
           HeaderSize(header_) < carrierBytes_;
  }
  bool ShouldStop() const {
    return room_ <= 0 || complete_ >= std::int64_t{HeaderSize(header_)} + kHeaderSize ||
           !HeaderValid();
  }

  std::int64_t carrierBytes_;
  std::uint8_t* buffer_;
  std::int32_t room_;
  Header header_{};
  std::int64_t complete_ = 0;
  std::uint8_t gathered_ = 0;
  int bit_ = 0;
};

}  // namespace

// The gate for px24RGB; rows must hold the carrier, which a failed
// conversion would not leave.
bool TImageProc::PrepareCarrier() {
  return PrepareBitmap({px24RGB}) &&
         Bitmap()->PixelBytesPerRow() >= 3 * static_cast<std::int64_t>(Bitmap()->Width());
}

std::int32_t TImageProc::WriteHiddenData(const void* data, std::int32_t size) {
  if (!PrepareCarrier()) return 0;
  if (AutoUndo) PushUndoCaptioned(kUndoCaptionWriteHiddenData, pxuImage);
  const Header header = MakeHeader(size);
  const std::int64_t total = std::int64_t{size} + kHeaderSize;
  const Record record{header, static_cast<const std::uint8_t*>(data)};
  WriteRecord(*Bitmap(), record,
              CarrierBytesToWrite(total, CarrierBytes(*Bitmap()), 3 * std::int64_t{Bitmap()->Width()}),
              RowThreads(*Bitmap(), Threads));
  NotifyImageChanged();
  FinishWork();
  return size;
}

std::int32_t TImageProc::ReadHiddenData(void* buffer, std::int32_t room) {
  if (!PrepareCarrier()) return 0;
  RecordReader reader(CarrierBytes(*Bitmap()), static_cast<std::uint8_t*>(buffer), room);
  WalkCarrier(
      *Bitmap(), [&](std::uint8_t& byte) { return reader.Take(byte); },
      [&] { return reader.RowEnded(); });
  FinishWork();
  return reader.Result();
}

std::int32_t HiddenDataRoom(std::int32_t width, std::int32_t height) {
  const std::int64_t carrier = 3 * static_cast<std::int64_t>(width) * height;
  const std::int64_t room = carrier / 8 - kHeaderSize;
  return static_cast<std::int32_t>(std::min<std::int64_t>(room, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t TImageProc::HiddenDataCapacity() {
  if (!PrepareCarrier()) return 0;
  return HiddenDataRoom(Bitmap()->Width(), Bitmap()->Height());
}

std::int32_t TImageProc::WriteHiddenText(std::string_view text) {
  const auto size = std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max());
  return WriteHiddenData(text.data(), static_cast<std::int32_t>(size));
}

std::string TImageProc::ReadHiddenText() {
  const std::int32_t size = ReadHiddenData(nullptr, 0);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  ReadHiddenData(text.data(), size);
  return text;
}

void TImageProc::RemoveHiddenText() {
  if (!PrepareCarrier()) return;  // refused: silent, as every operation
  const std::int32_t capacity = HiddenDataCapacity();
  // A null payload writes zero bytes: the header records the capacity and
  // every payload bit becomes 0.
  WriteHiddenData(nullptr, capacity);
  WriteHiddenData(nullptr, 0);
  FinishWork();
}
