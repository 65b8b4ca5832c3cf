#include "io/IptcInfo.h"

#include <utility>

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
