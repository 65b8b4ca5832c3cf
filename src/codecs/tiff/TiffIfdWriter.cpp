/*
 * Writes little-endian TIFF structure. TPxTiffIfdWriter collects entries while writing each
 * out-of-line value to the stream at once; WriteIfd then emits the sorted directory behind those
 * values, and WriteHeader or WriteLink patches an earlier 4-byte pointer to it and returns to the
 * end. So a page goes out as values, then its IFD, then a patched link from the header or a
 * previous IFD. FindTiffInsertion walks an existing chain to choose the link to patch when
 * appending. Every write passes through Put, which writes nothing once progress is aborting.
 */
#include "codecs/tiff/TiffIfdWriter.h"

#include <algorithm>
#include <climits>

#include "base/Endian.h"
#include "codecs/tiff/TiffWriter.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

constexpr std::size_t kInlineBytes = 4;
constexpr std::uint8_t kZero = 0;

// Each value becomes two little-endian LONGs, numerator then denominator, from DoubleToRational,
// with the fields cast to unsigned bits.
std::vector<std::uint8_t> RationalBytes(std::span<const double> values) {
  std::vector<std::uint8_t> bytes(values.size() * 8);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const TPxRational r = DoubleToRational(values[i]);
    StoreLE32(&bytes[8 * i], static_cast<std::uint32_t>(r.numerator));
    StoreLE32(&bytes[8 * i + 4], static_cast<std::uint32_t>(r.denominator));
  }
  return bytes;
}

bool ReadLE16(TPxStream& stream, std::int64_t position, std::uint16_t& value) {
  std::uint8_t bytes[2];
  if (!stream.Seek(position) || !stream.ReadExact(bytes, sizeof bytes)) return false;
  value = LoadLE16(bytes);
  return true;
}

bool ReadLE32(TPxStream& stream, std::int64_t position, std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (!stream.Seek(position) || !stream.ReadExact(bytes, sizeof bytes)) return false;
  value = LoadLE32(bytes);
  return true;
}

// A link of an IFD chain and the block that holds it: the header, or an
// IFD from its entry count to its link.
struct TChainLink {
  // The defaults describe the header's link, its last kTiffIfdLinkBytes bytes, inside a block that
  // starts at 0.
  std::int64_t offset = kTiffHeaderBytes - kTiffIfdLinkBytes;
  std::uint32_t value = 0;
  std::int64_t blockStart = 0;

  std::int64_t BlockEnd() const { return offset + kTiffIfdLinkBytes; }
};

// Calls visit(i, link) for the header's link (i = 0) and the link of each
// IFD in chain order, up to the 0 that ends the chain. False when the chain
// leaves the stream or does not end.
template <class Visit>
bool WalkTiffChain(TPxStream& stream, std::int64_t base, Visit visit) {
  // Every IFD takes at least its count and link, so a longer chain loops.
  const std::int64_t maxPages = stream.Size() / (kTiffIfdCountBytes + kTiffIfdLinkBytes);
  TChainLink link;
  for (int i = 0; i <= maxPages; ++i) {
    if (!ReadLE32(stream, base + link.offset, link.value)) return false;
    visit(i, link);
    if (link.value == 0) return true;
    std::uint16_t count = 0;
    // Reads are little-endian only, hence the "II" check in FindTiffInsertion; the entry count
    // locates this IFD's link after its count and entries.
    if (!ReadLE16(stream, base + link.value, count)) return false;
    link.blockStart = link.value;
    link.offset = std::int64_t{link.value} + kTiffIfdCountBytes + count * TPxTiffIfdEntry::kSize;
  }
  return false;
}

}  // namespace

bool FindTiffInsertion(TPxStream& stream, std::int64_t base, int index,
                       TPxTiffInsertion& insertion) {
  std::uint8_t order[2];
  if (!stream.Seek(base) || !stream.ReadExact(order, sizeof order) ||
      order[0] != kTiffLittleEndianMark || order[1] != kTiffLittleEndianMark)
    return false;
  // A negative index becomes INT_MAX, which no i reaches, so only the end of the chain can pick
  // the link.
  const int wanted = index < 0 ? INT_MAX : index;
  int insertAt = 0;
  const bool ends = WalkTiffChain(stream, base, [&](int i, const TChainLink& link) {
    // Picks the link at i == wanted, or the ending link when the chain stops first. Example: 3
    // pages, index 5: link 3 holds 0 and 3 < 5, so the page goes last and pages is 3; index 1
    // picks the first IFD's link, and `next` keeps its old value.
    if (i == wanted || (link.value == 0 && i < wanted)) {
      insertion = {static_cast<std::uint32_t>(link.offset), link.value, 0};
      insertAt = i;
    }
    // Set after the choice, and in the same call when both happen at one i, so the chosen link
    // keeps the found page count.
    if (link.value == 0) insertion.pages = i;
  });
  if (!ends) return false;
  // The link is overwritten in place, so no other block of the chain may
  // hold any of its bytes: that block would change under the append.
  const std::int64_t start = insertion.linkOffset;
  const std::int64_t end = start + kTiffIfdLinkBytes;
  bool apart = true;
  // Second walk over the same chain: the chosen link's byte range is tested for half-open overlap
  // with every other block, the header and each IFD from count to link.
  WalkTiffChain(stream, base, [&](int i, const TChainLink& link) {
    if (i != insertAt && start < link.BlockEnd() && link.blockStart < end) apart = false;
  });
  return apart;
}

bool TPxTiffIfdWriter::Put(const void* data, std::size_t n) {
  // Testing the abort first makes every Put after a failure write nothing.
  if (progress_.IsAborting()) return false;
  if (stream_.Write(data, n)) return true;
  progress_.FailWrite(stream_);
  return false;
}

// Pads one zero byte when the offset is odd.
bool TPxTiffIfdWriter::AlignEven() { return Offset() % 2 == 0 || Put(&kZero, 1); }

std::uint32_t TPxTiffIfdWriter::Offset() const {
  // Relative to base and cut to 32 bits.
  return static_cast<std::uint32_t>(stream_.Position() - base_);
}

void TPxTiffIfdWriter::AddData(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                               std::span<const std::uint8_t> data) {
  TPxTiffIfdEntry entry{tag, type, count, 0};
  // A short value is left-aligned in the zeroed field and loaded little-endian, matching the
  // file's "II" order. Example: SHORT 0x1234 gives bytes 34 12 00 00 and value 0x00001234.
  if (data.size() <= kInlineBytes) {
    std::uint8_t value[kInlineBytes] = {};
    std::copy(data.begin(), data.end(), value);
    entry.value = LoadLE32(value);
  } else {
    // On a failed write the entry is dropped rather than added with an offset to missing data.
    if (!AlignEven()) return;
    entry.value = Offset();
    if (!Put(data.data(), data.size())) return;
  }
  entries_.push_back(entry);
}

void TPxTiffIfdWriter::AddShort(std::uint16_t tag, std::uint16_t value) {
  AddShorts(tag, std::span(&value, 1));
}

void TPxTiffIfdWriter::AddShorts(std::uint16_t tag, std::span<const std::uint16_t> values) {
  std::vector<std::uint8_t> bytes(values.size() * 2);
  for (std::size_t i = 0; i < values.size(); ++i) StoreLE16(&bytes[2 * i], values[i]);
  AddData(tag, kTiffShort, static_cast<std::uint32_t>(values.size()), bytes);
}

void TPxTiffIfdWriter::AddLong(std::uint16_t tag, std::uint32_t value) {
  AddLongs(tag, std::span(&value, 1));
}

void TPxTiffIfdWriter::AddLongs(std::uint16_t tag, std::span<const std::uint32_t> values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  for (std::size_t i = 0; i < values.size(); ++i) StoreLE32(&bytes[4 * i], values[i]);
  AddData(tag, kTiffLong, static_cast<std::uint32_t>(values.size()), bytes);
}

void TPxTiffIfdWriter::AddAscii(std::uint16_t tag, const std::string& text, bool keepEmpty) {
  if (text.empty() && !keepEmpty) return;
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // Short texts go inline without their terminating zero.
  if (bytes.size() > kInlineBytes) bytes.push_back(0);
  AddData(tag, kTiffAscii, static_cast<std::uint32_t>(bytes.size()), bytes);
}

void TPxTiffIfdWriter::AddRational(std::uint16_t tag, double value) {
  AddRationals(tag, std::span(&value, 1));
}

void TPxTiffIfdWriter::AddRationals(std::uint16_t tag, std::span<const double> values) {
  AddData(tag, kTiffRational, static_cast<std::uint32_t>(values.size()), RationalBytes(values));
}

void TPxTiffIfdWriter::AddUtf16(std::uint16_t tag, const std::u16string& text) {
  if (text.empty()) return;
  // The extra 2 zero bytes end the text, and the count is in bytes. Example: "Hi" gives 6 bytes,
  // written out of line.
  std::vector<std::uint8_t> bytes((text.size() + 1) * 2, 0);
  for (std::size_t i = 0; i < text.size(); ++i) StoreLE16(&bytes[2 * i], text[i]);
  AddData(tag, kTiffByte, static_cast<std::uint32_t>(bytes.size()), bytes);
}

std::uint32_t TPxTiffIfdWriter::WriteIfd(std::uint32_t next) {
  // stable_sort keeps the order of adding among entries with the same tag.
  std::stable_sort(
      entries_.begin(), entries_.end(),
      [](const TPxTiffIfdEntry& a, const TPxTiffIfdEntry& b) { return a.tag < b.tag; });
  // The values were written before, so the IFD follows them; 0 can signal failure because offset 0
  // is where the header sits.
  if (!AlignEven()) return 0;
  const std::uint32_t offset = Offset();
  std::vector<std::uint8_t> bytes(kTiffIfdCountBytes + entries_.size() * TPxTiffIfdEntry::kSize +
                                  kTiffIfdLinkBytes);
  StoreLE16(bytes.data(), static_cast<std::uint16_t>(entries_.size()));
  std::uint8_t* at = bytes.data() + kTiffIfdCountBytes;
  for (const TPxTiffIfdEntry& entry : entries_) {
    entry.Write(at);
    at += TPxTiffIfdEntry::kSize;
  }
  StoreLE32(at, next);
  return Put(bytes.data(), bytes.size()) ? offset : 0;
}

bool TPxTiffIfdWriter::WriteHeader(std::uint32_t ifd) {
  std::uint8_t header[kTiffHeaderBytes] = {kTiffLittleEndianMark, kTiffLittleEndianMark};
  StoreLE16(header + 2, kTiffMagic);
  StoreLE32(header + 4, ifd);
  const std::int64_t end = stream_.Position();
  // A failed seek is reported and Put then writes nothing; on success the stream returns to the
  // end so later values follow the last write.
  if (!stream_.Seek(base_)) progress_.FailWrite(stream_);
  return Put(header, sizeof header) && stream_.Seek(end);
}

bool TPxTiffIfdWriter::WriteLink(std::uint32_t linkOffset, std::uint32_t ifd) {
  std::uint8_t link[kTiffIfdLinkBytes];
  StoreLE32(link, ifd);
  const std::int64_t end = stream_.Position();
  // linkOffset counts from base, as the offsets from FindTiffInsertion do.
  if (!stream_.Seek(base_ + linkOffset)) progress_.FailWrite(stream_);
  return Put(link, sizeof link) && stream_.Seek(end);
}
