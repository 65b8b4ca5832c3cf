#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codecs/tiff/TiffTags.h"

class TPxStream;

// A TIFF file as the reader sees it: the stream, its byte order and the base
// that every file offset counts from.
// The 8-byte file header: byte order and the offset of the first IFD.
struct TPxTiffHeader {
  bool bigEndian = false;
  std::uint32_t firstIfd = 0;
};

// Reads the header at the stream's position; nothing when it is not TIFF's.
std::optional<TPxTiffHeader> ReadTiffHeader(TPxStream& stream);

class TPxTiffFile {
 public:
  TPxTiffFile(TPxStream& stream, std::int64_t base, bool bigEndian)
      : stream_(stream), base_(base), bigEndian_(bigEndian) {}

  TPxStream& Stream() const { return stream_; }
  std::int64_t Base() const { return base_; }
  bool BigEndian() const { return bigEndian_; }
  std::int64_t Size() const;

  // True when n bytes at base + offset lie within the stream.
  bool Holds(std::uint64_t offset, std::uint64_t n) const;
  // n bytes at base + offset; empty when they do not lie within the stream.
  std::vector<std::uint8_t> BytesAt(std::uint64_t offset, std::size_t n) const;
  // Up to n bytes at base + offset, cut at the end of the stream.
  std::vector<std::uint8_t> BytesUpTo(std::uint64_t offset, std::uint64_t n) const;

  std::uint16_t U16(const std::uint8_t* p) const;
  std::uint32_t U32(const std::uint8_t* p) const;

 private:
  TPxStream& stream_;
  std::int64_t base_;
  bool bigEndian_;
};

// The entries of one IFD in file order, and the rules for reading their
// values. An absent tag yields the caller's default.
class TPxTiffIfd {
 public:
  TPxTiffIfd(const TPxTiffFile& file, std::vector<TPxTiffIfdEntry> entries)
      : file_(&file), entries_(std::move(entries)) {}

  const std::vector<TPxTiffIfdEntry>& Entries() const { return entries_; }
  const TPxTiffIfdEntry* Find(std::uint16_t tag) const;
  bool Has(std::uint16_t tag) const { return Find(tag) != nullptr; }
  std::uint32_t Count(std::uint16_t tag) const;

  // BYTE: the first byte, SHORT: the first 16 bits, else the whole field.
  std::uint32_t Integer(std::uint16_t tag, std::uint32_t fallback) const;
  // Value i of a SHORT or LONG list; the default for other types or i past
  // the count.
  std::uint32_t IntegerAt(std::uint16_t tag, std::uint32_t i, std::uint32_t fallback) const;
  // Numerator / denominator of rational i (a denominator of 0 counts as 1);
  // integer types give their value.
  double Rational(std::uint16_t tag, double fallback, std::uint32_t i = 0) const;
  // Every value of a SHORT or LONG list; empty when absent or when the
  // values do not lie within the stream.
  std::vector<std::uint32_t> IntegerArray(std::uint16_t tag) const;
  // Cut at the first zero byte.
  std::string Ascii(std::uint16_t tag) const;
  // UTF-16 little-endian text of the XP tags.
  std::u16string Utf16(std::uint16_t tag) const;
  // The value bytes as stored; empty when they do not lie within the stream.
  std::vector<std::uint8_t> Raw(std::uint16_t tag) const;

 private:
  // The value field's 4 bytes in file order.
  void FieldBytes(const TPxTiffIfdEntry& entry, std::uint8_t out[4]) const;
  // The bytes of the entry's values, from the field or the offset.
  std::vector<std::uint8_t> ValueBytes(const TPxTiffIfdEntry& entry) const;

  const TPxTiffFile* file_;
  std::vector<TPxTiffIfdEntry> entries_;
};

// The entries of the IFD at `offset`; nothing when they do not lie within
// the stream.
std::optional<TPxTiffIfd> ReadIfd(const TPxTiffFile& file, std::uint32_t offset);

// The result of walking the IFD chain.
struct TPxTiffChain {
  int pageCount = 0;
  std::optional<std::uint32_t> wantedOffset;  // IFD of the wanted page
};

// Walks the chain from `firstOffset`, counting the pages and finding page
// `wanted` (-1: none). Loops, offsets outside the stream and empty IFDs end
// the chain.
TPxTiffChain WalkIfdChain(const TPxTiffFile& file, std::uint32_t firstOffset, int wanted);
