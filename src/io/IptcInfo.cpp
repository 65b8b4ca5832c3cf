/*
 * Converts a list of IPTC datasets to the stored block and back, either bare or wrapped in a
 * Photoshop image resource. BuildIptcBlock writes a header and then one dataset per kept entry,
 * each with a 2-byte length or an extended 4-byte length. ParseIptcBlock finds where the datasets
 * begin and walks them while each starts with the tag marker and fits in the buffer. It stops at
 * the first dataset that does not. Add, Clear and Assign set the changed mark; a parse ends by
 * clearing it.
 */
#include "io/IptcInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/Endian.h"

namespace {

constexpr std::uint8_t kIptcTagMarker = 0x1C;
constexpr std::uint8_t kIptcApplicationRecord = 2;
constexpr std::uint8_t kIptcRecordVersion = 0;
constexpr std::uint8_t kPlainHeader[] = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02};
constexpr char kPhotoshopSignature[] = "Photoshop 3.0";  // with its zero byte
constexpr char kResourceSignature[] = "8BIM";
constexpr std::uint16_t kIptcResourceId = 0x0404;
// The header is the signature with its zero byte (14), the resource type (4), the id (2), two zero
// bytes (2) and the size (4). That totals 26, so the size field sits at offset 22.
constexpr std::size_t kPhotoshopHeaderBytes = 26;
constexpr std::size_t kResourceSizeAt = 22;
// Lengths up to this value fit the 2-byte form with its top bit clear. Larger ones need the
// extended form, which sets that bit.
constexpr std::size_t kMaxShortLength = 32767;
constexpr std::uint8_t kExtendedLength[] = {0x80, 0x04};
constexpr std::uint8_t kExtendedLengthFlag = 0x80;
constexpr std::size_t kShortDatasetHeader = 5;
constexpr std::size_t kLongDatasetHeader = 9;
constexpr std::uint8_t kIptcResource[] = {'8', 'B', 'I', 'M', kIptcResourceId >> 8,
                                          kIptcResourceId & 0xFF};

// Appends the marker, record, dataset number, length and data. Example: 40000 data bytes exceed
// 32767, so the header becomes 1C, record, number, 80 04, then 00 00 9C 40.
void AppendDataset(const TPxIPTCInfo& entry, std::vector<std::uint8_t>& block) {
  block.insert(block.end(), {kIptcTagMarker, entry.Record, entry.Dataset});
  std::uint8_t length[4];
  if (entry.Data.size() <= kMaxShortLength) {
    StoreBE16(length, static_cast<std::uint16_t>(entry.Data.size()));
    block.insert(block.end(), length, length + 2);
  } else {
    StoreBE32(length, static_cast<std::uint32_t>(entry.Data.size()));
    block.insert(block.end(), std::begin(kExtendedLength), std::end(kExtendedLength));
    block.insert(block.end(), length, length + 4);
  }
  block.insert(block.end(), entry.Data.begin(), entry.Data.end());
}

// Where the datasets start: behind the IPTC resource of a Photoshop block
// (the block's end when it has none), else at 0.
std::size_t DatasetsStart(const std::uint8_t* bytes, std::size_t length) {
  // The signature is compared without its zero byte. A block that does not start with it is taken
  // as bare datasets from offset 0.
  const std::size_t signature = std::strlen(kPhotoshopSignature);
  if (length < signature || std::memcmp(bytes, kPhotoshopSignature, signature) != 0) return 0;
  const std::uint8_t* end = bytes + length;
  // Returns the offset just after the 8BIM type and the 0x0404 id. The bytes that follow are
  // skipped by the parser's scan for the first marker.
  const std::uint8_t* found =
      std::search(bytes, end, std::begin(kIptcResource), std::end(kIptcResource));
  return found == end ? length : static_cast<std::size_t>(found - bytes) + sizeof kIptcResource;
}

}  // namespace

void TPxIPTCInfoList::Add(std::uint8_t record, std::uint8_t dataset,
                          std::vector<std::uint8_t> data) {
  entries_.push_back(TPxIPTCInfo{record, dataset, std::move(data)});
  changed_ = true;
}

void TPxIPTCInfoList::Clear() {
  entries_.clear();
  changed_ = true;
}

void TPxIPTCInfoList::Assign(const TPxIPTCInfoList& source) {
  if (&source != this) entries_ = source.entries_;
  changed_ = true;
}

std::vector<std::uint8_t> TPxIPTCInfoList::BuildIptcBlock(bool photoshopHeader) const {
  std::vector<std::uint8_t> block;
  // An empty list gives an empty block, not a bare header.
  if (entries_.empty()) return block;
  if (photoshopHeader) {
    // std::end includes the signature's zero byte in the copy.
    block.assign(std::begin(kPhotoshopSignature), std::end(kPhotoshopSignature));
    block.insert(block.end(), kResourceSignature, kResourceSignature + 4);
    block.insert(block.end(), {kIptcResourceId >> 8, kIptcResourceId & 0xFF, 0, 0, 0, 0, 0, 0});
  } else {
    block.assign(std::begin(kPlainHeader), std::end(kPlainHeader));
  }
  // Entries with empty data are dropped, and so are record-version entries, since the plain header
  // already carries one.
  for (const TPxIPTCInfo& entry : entries_) {
    const bool version =
        entry.Record == kIptcApplicationRecord && entry.Dataset == kIptcRecordVersion;
    // A record numbered like the marker would read back as padding.
    const bool unreadable = entry.Record == kIptcTagMarker;
    if (!version && !unreadable && !entry.Data.empty()) AppendDataset(entry, block);
  }
  // The stored size counts only the datasets after the 26-byte header and is written before any
  // padding is added.
  if (photoshopHeader) {
    StoreBE32(block.data() + kResourceSizeAt,
              static_cast<std::uint32_t>(block.size() - kPhotoshopHeaderBytes));
  }
  // The block is padded to an even length. In the Photoshop form the pad byte lies outside the
  // stored size.
  if (block.size() % 2 != 0) block.push_back(0);
  return block;
}

bool TPxIPTCInfoList::ParseIptcBlock(const std::uint8_t* bytes, std::size_t length) {
  // The list is cleared first, so a failed parse leaves it empty.
  Clear();
  if (bytes == nullptr || length == 0) return false;
  // The parser scans forward to the first marker byte. It then moves past a run of marker bytes
  // used as padding and lands on the last one, which starts the first dataset.
  std::size_t p = DatasetsStart(bytes, length);
  while (p < length && bytes[p] != kIptcTagMarker) ++p;
  while (p + 1 < length && bytes[p + 1] == kIptcTagMarker) ++p;
  // Each dataset is a marker, a record, a number and a 2-byte length. When that length's top bit
  // is set, the next 4 bytes hold the real length and the data starts 9 bytes in.
  while (p + kShortDatasetHeader <= length && bytes[p] == kIptcTagMarker) {
    std::uint64_t size = LoadBE16(bytes + p + 3);
    std::size_t data = p + kShortDatasetHeader;
    if ((bytes[p + 3] & kExtendedLengthFlag) != 0) {
      if (p + kLongDatasetHeader > length) break;
      size = static_cast<std::uint64_t>(
          std::llabs(static_cast<std::int32_t>(LoadBE32(bytes + p + kShortDatasetHeader))));
      data = p + kLongDatasetHeader;
    }
    // The check is written as a subtraction so that a huge length cannot overflow the bound. A
    // dataset that does not fit ends the walk, and the datasets already read are kept.
    if (size > length - data) break;
    entries_.push_back(
        TPxIPTCInfo{bytes[p + 1], bytes[p + 2], {bytes + data, bytes + data + size}});
    p = data + size;
  }
  // Clear set the mark, so it is reset only after the entries are filled.
  changed_ = false;
  return !entries_.empty();
}
