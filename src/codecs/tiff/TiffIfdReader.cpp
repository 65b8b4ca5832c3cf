/*
 * Reads TIFF structure: bounds-checked byte access relative to a base offset, typed decoding of
 * IFD entry values, reading one IFD, walking the IFD chain and parsing the 8-byte header.
 * TPxTiffFile is the only path to the stream here, and every read first checks Holds, so an offset
 * outside the stream yields an empty result instead of a read past the end. A TPxTiffIfd keeps a
 * pointer to the file it was read from, so that file must outlive it. A value of 4 bytes or fewer
 * is taken from the entry's field, re-stored in file byte order; a longer one is read at the
 * offset the field holds.
 */
#include <algorithm>
#include <unordered_set>

#include "base/ByteCursor.h"
#include "base/Endian.h"
#include "codecs/tiff/TiffIfd.h"
#include "io/Stream.h"

namespace {

constexpr std::uint32_t kFieldBytes = 4;
constexpr std::uint32_t kLongBytes = 4;
constexpr std::uint32_t kRationalBytes = 8;
// TypeBytes and IsLongType treat this type exactly like LONG, for its size and for integer reads.
constexpr std::uint16_t kTiffIfdType = 13;  // LONG offsets of SubIFDs
// Ascii and Utf16 return empty text for any count above this.
constexpr std::uint32_t kMaxAsciiCount = 1048575;
// Beyond this many IFDs the chain is taken as damaged; it keeps the page
// loop, which walks the chain once per page, from running for minutes.
constexpr int kMaxPages = 4096;

bool IsLongType(std::uint16_t type) {
  return type == kTiffLong || type == kTiffSLong || type == kTiffIfdType;
}

std::uint32_t TypeBytes(std::uint16_t type) {
  return type == kTiffIfdType ? kLongBytes : TiffTypeBytes(type);
}

}  // namespace

// ---- File -----------------------------------------------------------------

std::int64_t TPxTiffFile::Size() const { return stream_.Size(); }

// Checks without computing offset + n, which could wrap: room is the bytes from base to the end.
// Example: size 100, base 10, room 90; offset 80 holds n = 10 but not n = 11. A base outside the
// stream holds nothing.
bool TPxTiffFile::Holds(std::uint64_t offset, std::uint64_t n) const {
  const std::int64_t size = Size();
  if (base_ < 0 || base_ > size) return false;
  const auto room = static_cast<std::uint64_t>(size - base_);
  return offset <= room && n <= room - offset;
}

std::vector<std::uint8_t> TPxTiffFile::BytesAt(std::uint64_t offset, std::size_t n) const {
  if (!Holds(offset, n)) return {};
  std::vector<std::uint8_t> bytes(n);
  // A failed seek or short read also gives an empty vector, so callers test only for empty.
  if (!stream_.Seek(base_ + static_cast<std::int64_t>(offset)) ||
      !stream_.ReadExact(bytes.data(), n)) {
    return {};
  }
  return bytes;
}

std::vector<std::uint8_t> TPxTiffFile::BytesUpTo(std::uint64_t offset, std::uint64_t n) const {
  // Holds(offset, 0) accepts an offset at the very end, which yields an empty read; room is then
  // what remains, so the cut length always passes BytesAt's own check. Example: room 90, offset
  // 80, n 50 reads 10 bytes.
  if (!Holds(offset, 0)) return {};
  const auto room = static_cast<std::uint64_t>(Size() - base_) - offset;
  return BytesAt(offset, static_cast<std::size_t>(std::min(n, room)));
}

std::uint16_t TPxTiffFile::U16(const std::uint8_t* p) const {
  return Load16(p, bigEndian_);
}

std::uint32_t TPxTiffFile::U32(const std::uint8_t* p) const {
  return Load32(p, bigEndian_);
}

// ---- Values ---------------------------------------------------------------

const TPxTiffIfdEntry* TPxTiffIfd::Find(std::uint16_t tag) const {
  // Linear search; when a tag appears twice the first in file order wins.
  for (const TPxTiffIfdEntry& entry : entries_) {
    if (entry.tag == tag) return &entry;
  }
  return nullptr;
}

std::uint32_t TPxTiffIfd::Count(std::uint16_t tag) const {
  const TPxTiffIfdEntry* entry = Find(tag);
  return entry == nullptr ? 0 : entry->count;
}

void TPxTiffIfd::FieldBytes(const TPxTiffIfdEntry& entry, std::uint8_t out[4]) const {
  // Storing the decoded value back in the file's byte order gives the field's bytes as they lay in
  // the file, so byte k of a packed array is out[k].
  Store32(out, entry.value, file_->BigEndian());
}

std::vector<std::uint8_t> TPxTiffIfd::ValueBytes(const TPxTiffIfdEntry& entry) const {
  // The 64-bit product keeps a huge count from wrapping; any size up to 4 bytes comes from the
  // field, so a count of 0 gives an empty vector.
  const std::uint64_t bytes = std::uint64_t{entry.count} * TypeBytes(entry.type);
  if (bytes <= kFieldBytes) {
    std::uint8_t field[kFieldBytes];
    FieldBytes(entry, field);
    return {field, field + bytes};
  }
  if (!file_->Holds(entry.value, bytes)) return {};
  return file_->BytesAt(entry.value, static_cast<std::size_t>(bytes));
}

std::uint32_t TPxTiffIfd::Integer(std::uint16_t tag, std::uint32_t fallback) const {
  const TPxTiffIfdEntry* entry = Find(tag);
  if (entry == nullptr) return fallback;
  const bool big = file_->BigEndian();
  // A BYTE or SHORT sits in the field's first bytes, which after the 32-bit decode are the high
  // bits in big-endian files and the low bits otherwise. Example: big-endian SHORT 0x0102 stored
  // as 01 02 00 00 decodes to 0x01020000, and >> 16 gives 0x0102.
  if (entry->type == kTiffByte) return big ? entry->value >> 24 : entry->value & 0xFF;
  if (entry->type == kTiffShort) return big ? entry->value >> 16 : entry->value & 0xFFFF;
  return entry->value;
}

std::uint32_t TPxTiffIfd::IntegerAt(std::uint16_t tag, std::uint32_t i,
                                    std::uint32_t fallback) const {
  const TPxTiffIfdEntry* entry = Find(tag);
  if (entry == nullptr || i >= entry->count) return fallback;
  const std::uint32_t size = TypeBytes(entry->type);
  if (entry->type != kTiffShort && !IsLongType(entry->type)) return fallback;
  if (std::uint64_t{entry->count} * size <= kFieldBytes) {
    std::uint8_t field[kFieldBytes];
    FieldBytes(*entry, field);
    // Inline means at most two SHORTs or one LONG, and i < count keeps i at 0 or 1 for SHORT and 0
    // for LONG.
    return size == 2 ? file_->U16(field + 2 * i) : file_->U32(field);
  }
  const std::vector<std::uint8_t> bytes =
      file_->BytesAt(std::uint64_t{entry->value} + size * i, size);
  if (bytes.empty()) return fallback;
  return size == 2 ? file_->U16(bytes.data()) : file_->U32(bytes.data());
}

double TPxTiffIfd::Rational(std::uint16_t tag, double fallback, std::uint32_t i) const {
  const TPxTiffIfdEntry* entry = Find(tag);
  if (entry == nullptr || i >= entry->count) return fallback;
  // Integer types give whole numbers through IntegerAt, with 0 when that read fails.
  if (entry->type == kTiffShort || IsLongType(entry->type)) return IntegerAt(tag, i, 0);
  if (entry->type != kTiffRational && entry->type != kTiffSRational) return fallback;
  // A rational is 8 bytes, so it never fits the field and is always read at the offset.
  const std::vector<std::uint8_t> bytes = file_->BytesAt(
      std::uint64_t{entry->value} + std::uint64_t{kRationalBytes} * i, kRationalBytes);
  if (bytes.empty()) return fallback;
  const std::uint32_t num = file_->U32(bytes.data());
  std::uint32_t den = file_->U32(bytes.data() + kLongBytes);
  if (den == 0) den = 1;
  if (entry->type == kTiffSRational) {
    // Both halves are reinterpreted as signed after the zero check. Example: numerator 0xFFFFFFFE
    // over 4 gives -2 / 4 = -0.5.
    return static_cast<double>(static_cast<std::int32_t>(num)) / static_cast<std::int32_t>(den);
  }
  return static_cast<double>(num) / den;
}

std::vector<std::uint32_t> TPxTiffIfd::IntegerArray(std::uint16_t tag) const {
  const TPxTiffIfdEntry* entry = Find(tag);
  if (entry == nullptr || (entry->type != kTiffShort && !IsLongType(entry->type))) return {};
  // No array of more values than the stream has bytes can be read, so such a count is refused
  // before any read or allocation.
  if (entry->count > file_->Size()) return {};
  const std::vector<std::uint8_t> bytes = ValueBytes(*entry);
  const std::uint32_t size = TypeBytes(entry->type);
  // A failed or short read gives fewer than count * size bytes, and then the whole array is
  // refused.
  if (bytes.size() != std::uint64_t{entry->count} * size) return {};
  std::vector<std::uint32_t> values(entry->count);
  for (std::uint32_t i = 0; i < entry->count; ++i) {
    const std::uint8_t* p = bytes.data() + std::size_t{i} * size;
    values[i] = size == 2 ? file_->U16(p) : file_->U32(p);
  }
  return values;
}

std::string TPxTiffIfd::Ascii(std::uint16_t tag) const {
  const TPxTiffIfdEntry* entry = Find(tag);
  if (entry == nullptr || entry->count > kMaxAsciiCount) return {};
  // Re-typed as ASCII so the byte length equals the count, whatever type the entry declares.
  TPxTiffIfdEntry bytesEntry = *entry;
  bytesEntry.type = kTiffAscii;
  const std::vector<std::uint8_t> bytes = ValueBytes(bytesEntry);
  // Without a zero byte every read byte is kept.
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  return {bytes.begin(), end};
}

std::u16string TPxTiffIfd::Utf16(std::uint16_t tag) const {
  const TPxTiffIfdEntry* entry = Find(tag);
  if (entry == nullptr || entry->count > kMaxAsciiCount) return {};
  TPxTiffIfdEntry bytesEntry = *entry;
  // Re-typed as BYTE so the count is taken as the byte length.
  bytesEntry.type = kTiffByte;
  const std::vector<std::uint8_t> bytes = ValueBytes(bytesEntry);
  // Cut the terminating zero character.
  const std::size_t chars = entry->count <= kFieldBytes ? 1 : (bytes.size() - 2) / 2;
  std::u16string text;
  for (std::size_t i = 0; i < chars && 2 * i + 1 < bytes.size(); ++i) {
    // Always little-endian, whatever the file's byte order.
    const char16_t c = LoadLE16(&bytes[2 * i]);
    if (c == 0) break;
    text += c;
  }
  return text;
}

std::vector<std::uint8_t> TPxTiffIfd::Raw(std::uint16_t tag) const {
  // Every stored byte, whatever the type: IPTC blocks come as LONG arrays.
  const TPxTiffIfdEntry* entry = Find(tag);
  return entry == nullptr ? std::vector<std::uint8_t>{} : ValueBytes(*entry);
}

// ---- IFDs -----------------------------------------------------------------

namespace {

// The entry count at `offset`, when the whole IFD lies within the stream.
std::optional<std::uint16_t> EntryCountAt(const TPxTiffFile& file, std::uint32_t offset) {
  // Only the 2-byte count is read; the entries behind it are checked for room, not read.
  const std::vector<std::uint8_t> countBytes = file.BytesAt(offset, kTiffIfdCountBytes);
  if (countBytes.empty()) return std::nullopt;
  const std::uint16_t count = file.U16(countBytes.data());
  if (!file.Holds(std::uint64_t{offset} + kTiffIfdCountBytes,
                  std::uint64_t{count} * TPxTiffIfdEntry::kSize)) {
    return std::nullopt;
  }
  return count;
}

}  // namespace

// Entries are decoded in the file's byte order only after the count and the entry bytes are known
// to fit.
std::optional<TPxTiffIfd> ReadIfd(const TPxTiffFile& file, std::uint32_t offset) {
  const std::optional<std::uint16_t> count = EntryCountAt(file, offset);
  if (!count) return std::nullopt;
  const std::vector<std::uint8_t> raw = file.BytesAt(std::uint64_t{offset} + kTiffIfdCountBytes,
                                                     std::size_t{*count} * TPxTiffIfdEntry::kSize);
  // Also covers a read that came back empty after the room check passed.
  if (raw.size() != std::size_t{*count} * TPxTiffIfdEntry::kSize) return std::nullopt;
  std::vector<TPxTiffIfdEntry> entries(*count);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].Read(&raw[i * TPxTiffIfdEntry::kSize], file.BigEndian());
  }
  return TPxTiffIfd(file, std::move(entries));
}

// Example: IFDs at 8, then 200, then back to 8 give two pages, because the second visit of 8 fails
// the insert. wantedOffset stays empty when wanted is -1 or not less than the page count.
TPxTiffChain WalkIfdChain(const TPxTiffFile& file, std::uint32_t firstOffset, int wanted) {
  TPxTiffChain chain;
  std::unordered_set<std::uint32_t> visited;
  std::uint32_t offset = firstOffset;
  while (chain.pageCount < kMaxPages && visited.insert(offset).second) {
    const std::optional<std::uint16_t> count = EntryCountAt(file, offset);
    if (!count || *count == 0) break;
    if (chain.pageCount == wanted) chain.wantedOffset = offset;
    ++chain.pageCount;
    const std::uint64_t linkAt =
        std::uint64_t{offset} + kTiffIfdCountBytes + std::uint64_t{*count} * TPxTiffIfdEntry::kSize;
    const std::vector<std::uint8_t> link = file.BytesAt(linkAt, kTiffIfdLinkBytes);
    if (link.empty()) break;
    const std::uint32_t next = file.U32(link.data());
    // A link of 0, the usual end of the chain, is below the header size and ends the walk here.
    if (next == offset || next < kTiffHeaderBytes || !file.Holds(next, 1)) break;
    offset = next;
  }
  return chain;
}

// Reads from wherever the stream stands, not from a base.
std::optional<TPxTiffHeader> ReadTiffHeader(TPxStream& stream) {
  std::uint8_t bytes[kTiffHeaderBytes];
  if (!stream.ReadExact(bytes, sizeof bytes)) return std::nullopt;
  TPxTiffHeader header;
  // Both bytes must carry the same mark; any other pair, including mixed marks, is refused.
  if (bytes[0] == kTiffBigEndianMark && bytes[1] == kTiffBigEndianMark) {
    header.bigEndian = true;
  } else if (bytes[0] != kTiffLittleEndianMark || bytes[1] != kTiffLittleEndianMark) {
    return std::nullopt;
  }
  header.firstIfd = Load32(bytes + 4, header.bigEndian);
  return header;
}
