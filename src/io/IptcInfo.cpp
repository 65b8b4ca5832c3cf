#include "io/IptcInfo.h"

#include <iterator>
#include <utility>

#include "io/Endian.h"

namespace {

constexpr std::uint8_t kIptcTagMarker = 0x1C;
constexpr std::uint8_t kIptcApplicationRecord = 2;
constexpr std::uint8_t kIptcRecordVersion = 0;
constexpr std::uint8_t kPlainHeader[] = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02};
constexpr char kPhotoshopSignature[] = "Photoshop 3.0";  // with its zero byte
constexpr char kResourceSignature[] = "8BIM";
constexpr std::uint16_t kIptcResourceId = 0x0404;
constexpr std::size_t kPhotoshopHeaderBytes = 26;
constexpr std::size_t kResourceSizeAt = 22;
constexpr std::size_t kMaxShortLength = 32767;
constexpr std::uint8_t kExtendedLength[] = {0x80, 0x04};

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
  if (entries_.empty()) return block;
  if (photoshopHeader) {
    block.assign(std::begin(kPhotoshopSignature), std::end(kPhotoshopSignature));
    block.insert(block.end(), kResourceSignature, kResourceSignature + 4);
    block.insert(block.end(), {kIptcResourceId >> 8, kIptcResourceId & 0xFF, 0, 0, 0, 0, 0, 0});
  } else {
    block.assign(std::begin(kPlainHeader), std::end(kPlainHeader));
  }
  for (const TPxIPTCInfo& entry : entries_) {
    const bool version =
        entry.Record == kIptcApplicationRecord && entry.Dataset == kIptcRecordVersion;
    if (!version && !entry.Data.empty()) AppendDataset(entry, block);
  }
  if (photoshopHeader) {
    StoreBE32(block.data() + kResourceSizeAt,
              static_cast<std::uint32_t>(block.size() - kPhotoshopHeaderBytes));
  }
  if (block.size() % 2 != 0) block.push_back(0);
  return block;
}
