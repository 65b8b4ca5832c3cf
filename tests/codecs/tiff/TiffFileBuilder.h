/*
 * Build writes nothing until it is called; the other calls only record entries and strips per page
 * in memory. For each page, Build appends the strip data, then entry values too long to fit
 * inline, then the IFD. It then patches the previous next-IFD link (the header's link for the
 * first page) with the new IFD's offset. Every Put and Patch uses the byte order chosen at
 * construction. Entry-adding calls write to pages_.back(), so Page must come first.
 */
#pragma once

// Hand-made TIFF files for the reader tests: pages of IFD entries in either
// byte order, strips placed before their IFD, pages linked in order.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Endian.h"
#include "codecs/tiff/TiffTags.h"

namespace tiff_test {

// Build is const and works on copies, so one builder can produce the same file repeatedly.
class TiffFileBuilder {
 public:
  // bigEndian selects "MM" and big-endian values; the default is "II" with little-endian values.
  explicit TiffFileBuilder(bool bigEndian = false) : big_(bigEndian) {}

  // Starts a new page; later calls add to it.
  TiffFileBuilder& Page() {
    pages_.emplace_back();
    return *this;
  }
  // The count is the number of values. For example, {8, 8, 8} gives 6 bytes, more than 4, so Build
  // stores them before the IFD and writes their offset.
  TiffFileBuilder& Shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t v : values) Put16(bytes, v);
    return Entry(tag, kTiffShort, static_cast<std::uint32_t>(values.size()), bytes);
  }
  TiffFileBuilder& Short(std::uint16_t tag, std::uint16_t value) { return Shorts(tag, {value}); }
  // A single LONG fills the 4-byte field exactly, so it always stays inline.
  TiffFileBuilder& Long(std::uint16_t tag, std::uint32_t value) {
    std::vector<std::uint8_t> bytes;
    Put32(bytes, value);
    return Entry(tag, kTiffLong, 1, bytes);
  }
  // Numerator then denominator make 8 bytes, so a rational always goes out of line.
  TiffFileBuilder& Rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den) {
    std::vector<std::uint8_t> bytes;
    Put32(bytes, num);
    Put32(bytes, den);
    return Entry(tag, kTiffRational, 1, bytes);
  }
  // The terminating NUL is part of the count. "abc" gives count 4 and stays inline.
  TiffFileBuilder& Ascii(std::uint16_t tag, const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return Entry(tag, kTiffAscii, static_cast<std::uint32_t>(bytes.size()), bytes);
  }
  // Type and count are written as given. Only bytes.size() decides between inline and offset, and
  // the bytes must already be in the builder's byte order.
  TiffFileBuilder& Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                         std::vector<std::uint8_t> bytes) {
    // Requires an earlier Page call; with no page, back() is undefined.
    pages_.back().entries.push_back({tag, type, count, std::move(bytes)});
    return *this;
  }
  // One strip per call; StripOffsets and StripByteCounts are added at Build.
  TiffFileBuilder& Strip(std::vector<std::uint8_t> data) {
    // Strips keep their call order, which becomes the order of StripOffsets and StripByteCounts.
    pages_.back().strips.push_back(std::move(data));
    return *this;
  }
  // The last page's next-IFD link points to page `page` (a loop).
  TiffFileBuilder& LinkLastTo(int page) {
    // `page` is an index in Page call order. It must be below the page count when Build runs, or
    // the ifdAt lookup goes out of range.
    loopTo_ = page;
    return *this;
  }

  std::vector<std::uint8_t> Build() const {
    std::vector<std::uint8_t> out;
    out.push_back(big_ ? 'M' : 'I');
    out.push_back(big_ ? 'M' : 'I');
    Put16(out, kTiffMagic);
    // `link` is the position of the 4-byte offset still waiting for the next IFD. It starts at the
    // header's first-IFD field at byte 4.
    std::size_t link = out.size();
    Put32(out, 0);
    std::vector<std::uint32_t> ifdAt;
    for (const PageData& page : pages_) {
      // A copy, so the strip tags added below never change the recorded page.
      std::vector<EntryData> entries = page.entries;
      std::vector<std::uint8_t> offsets, counts;
      for (const auto& strip : page.strips) {
        // The offset is taken before the strip is appended, so it points at the strip's first
        // byte.
        Put32(offsets, static_cast<std::uint32_t>(out.size()));
        Put32(counts, static_cast<std::uint32_t>(strip.size()));
        out.insert(out.end(), strip.begin(), strip.end());
      }
      // A page without strips gets no strip tags at all.
      if (!page.strips.empty()) {
        const auto n = static_cast<std::uint32_t>(page.strips.size());
        // The strip tags follow the caller's entries in this order; entries are never sorted by
        // tag.
        entries.push_back({kTagStripOffsets, kTiffLong, n, offsets});
        entries.push_back({kTagStripByteCounts, kTiffLong, n, counts});
      }
      // Values longer than 4 bytes go before the IFD.
      std::vector<std::uint32_t> valueAt(entries.size(), 0);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].bytes.size() <= 4) continue;
        // Out-of-line values start on an even offset, padded with one zero byte when needed.
        if (out.size() % 2) out.push_back(0);
        valueAt[i] = static_cast<std::uint32_t>(out.size());
        out.insert(out.end(), entries[i].bytes.begin(), entries[i].bytes.end());
      }
      // The IFD itself also starts on an even offset.
      if (out.size() % 2) out.push_back(0);
      const auto at = static_cast<std::uint32_t>(out.size());
      ifdAt.push_back(at);
      // The first page fills the header's link; each later page fills the previous IFD's next-IFD
      // field.
      Patch32(out, link, at);
      Put16(out, static_cast<std::uint16_t>(entries.size()));
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const EntryData& e = entries[i];
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        if (e.bytes.size() > 4) {
          Put32(out, valueAt[i]);
        } else {
          std::vector<std::uint8_t> field = e.bytes;
          // Inline values are left-justified and zero-padded. A little-endian SHORT 3 becomes 03
          // 00 00 00.
          field.resize(4, 0);
          out.insert(out.end(), field.begin(), field.end());
        }
      }
      // The next-IFD field stays 0, ending the chain, unless a later page or LinkLastTo patches
      // it.
      link = out.size();
      Put32(out, 0);
    }
    // Applied after all pages, so it overwrites the final 0 link with the chosen page's IFD
    // offset.
    if (loopTo_ >= 0) Patch32(out, link, ifdAt[static_cast<std::size_t>(loopTo_)]);
    return out;
  }

 private:
  struct EntryData {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    // Already encoded in the file's byte order.
    std::vector<std::uint8_t> bytes;
  };
  struct PageData {
    std::vector<EntryData> entries;
    std::vector<std::vector<std::uint8_t>> strips;
  };

  void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) const {
    std::uint8_t b[2];
    big_ ? StoreBE16(b, v) : StoreLE16(b, v);
    out.insert(out.end(), b, b + 2);
  }
  void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) const {
    std::uint8_t b[4];
    big_ ? StoreBE32(b, v) : StoreLE32(b, v);
    out.insert(out.end(), b, b + 4);
  }
  // Overwrites 4 bytes already written at `at`.
  void Patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) const {
    big_ ? StoreBE32(&out[at], v) : StoreLE32(&out[at], v);
  }

  bool big_;
  std::vector<PageData> pages_;
  // -1 leaves the last page's link at 0.
  int loopTo_ = -1;
};

}  // namespace tiff_test
