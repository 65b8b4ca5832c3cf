#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One IPTC dataset.
struct TPxIPTCInfo {
  std::uint8_t Record = 0;
  std::uint8_t Dataset = 0;
  std::vector<std::uint8_t> Data;
  friend bool operator==(const TPxIPTCInfo&, const TPxIPTCInfo&) = default;
};

// Ordered IPTC datasets with a mark telling whether they changed since they
// were parsed from a file.
class TPxIPTCInfoList {
 public:
  void Add(std::uint8_t record, std::uint8_t dataset, std::vector<std::uint8_t> data);
  void Clear();
  void Assign(const TPxIPTCInfoList& source);

  std::size_t Count() const { return entries_.size(); }
  const TPxIPTCInfo& operator[](std::size_t index) const { return entries_[index]; }
  const std::vector<TPxIPTCInfo>& Entries() const { return entries_; }

  // The datasets as one block, empty for an empty list: the plain form
  // (record version first) or the Photoshop resource form.
  std::vector<std::uint8_t> BuildIptcBlock(bool photoshopHeader) const;
  // Replaces the entries by those of a block of either form and clears the
  // changed mark; true when it found any. An empty block leaves the list
  // empty and changed.
  bool ParseIptcBlock(const std::uint8_t* bytes, std::size_t length);

  bool Changed() const { return changed_; }
  void SetChanged(bool changed) { changed_ = changed; }

 private:
  std::vector<TPxIPTCInfo> entries_;
  bool changed_ = false;
};
