/*
 * Reads and writes the multi-page PCX container: a 4-byte mark, a table of 1024 little-endian
 * 32-bit offsets ended by 0, then the PCX pages. Offsets are relative to the file's start in the
 * stream, so both directions note that position first. Reading takes the table, picks the page
 * DcxImageIndex names and bounds the PCX reader by where the next page starts. Writing either lays
 * down an empty table or finds the first free entry, appends the page at the stream's end, then
 * patches the entry and seeks back past the page.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "base/Endian.h"
#include "codecs/dcx/Dcx.h"
#include "codecs/pcx/Pcx.h"

namespace {

constexpr std::size_t kMagicSize = 4;
constexpr std::size_t kEntrySize = 4;
constexpr std::size_t kHeaderSize = kMagicSize + kDcxTableEntries * kEntrySize;

// The page offsets up to the first 0, each checked to lie inside the file.
// An empty reason means success.
std::string ReadPageTable(TPxStream& stream, std::int64_t fileSize,
                          std::vector<std::uint32_t>& pages) {
  std::uint8_t magic[kMagicSize];
  if (!stream.ReadExact(magic, sizeof magic) || LoadLE32(magic) != kDcxMagic)
    return "the file does not start with the multi-page PCX mark";
  std::uint8_t entry[kEntrySize];
  for (int i = 0; i < kDcxTableEntries; ++i) {
    if (!stream.ReadExact(entry, sizeof entry)) return "the file ends inside the page table";
    const std::uint32_t offset = LoadLE32(entry);
    if (offset == 0) break;
    // Rejects offsets that point into the mark. fileSize counts bytes from the file's start, so in
    // a 5000-byte file the offset 5000 is refused.
    if (offset < kMagicSize || offset >= fileSize)
      return "the offset of page " + std::to_string(i + 1) + " points outside the file";
    pages.push_back(offset);
  }
  // Refuses a table whose first entry is 0, so callers can always index pages[0].
  if (pages.empty()) return "the page table lists no page";
  return {};
}

// A page ends where the next page in the file starts, or at the file's end.
std::int64_t PageEnd(const std::vector<std::uint32_t>& pages, std::uint32_t offset,
                     std::int64_t fileSize) {
  // Pages need not lie in order: with offsets 4100, 9000 and 6000, page 4100 ends at 6000.
  std::int64_t end = fileSize;
  for (const std::uint32_t other : pages) {
    if (other > offset) end = std::min<std::int64_t>(end, other);
  }
  return end;
}

bool PutOffset(TPxStream& stream, std::int64_t at, std::uint32_t offset) {
  std::uint8_t bytes[kEntrySize];
  StoreLE32(bytes, offset);
  return stream.Seek(at) && stream.Write(bytes, sizeof bytes);
}

// The first free entry of the table of the file at `start`; -1 when the
// file is not a multi-page PCX or the table is full.
int FreeEntry(TPxStream& stream, std::int64_t start, TPxIOProgress& progress) {
  std::vector<std::uint32_t> pages;
  if (!stream.Seek(start)) return -1;
  // Checks the table against the bytes from `start` to the stream's end, the same span the reader
  // uses.
  if (const std::string why = ReadPageTable(stream, stream.Size() - start, pages); !why.empty()) {
    progress.Fail("DCX: cannot add a page: " + why);
    return -1;
  }
  // The last entry must stay 0 to end the table, so 1023 pages fill it.
  if (static_cast<int>(pages.size()) >= kDcxMaxPages) {
    progress.Fail("DCX: a file holds at most " + std::to_string(kDcxMaxPages) + " pages");
    return -1;
  }
  // The table holds no gaps, so the number of pages listed is the index of the first zero entry.
  return static_cast<int>(pages.size());
}

bool WriteEmptyTable(TPxStream& stream) {
  // All the offsets are zero; the first page written then fills entry 0.
  std::vector<std::uint8_t> header(kHeaderSize, 0);
  StoreLE32(header.data(), kDcxMagic);
  return stream.Write(header.data(), header.size());
}

}  // namespace

int ReadDcxStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                  TPxIOProgress& progress) {
  const std::int64_t start = stream.Position();
  const std::int64_t fileSize = stream.Remaining();
  std::vector<std::uint32_t> pages;
  if (const std::string why = ReadPageTable(stream, fileSize, pages); !why.empty()) {
    progress.Fail("DCX: " + why);
    return 0;
  }
  const int count = static_cast<int>(pages.size());
  const int index = parameters.DcxImageIndex;
  if (index < 0 || index >= count) {
    progress.Fail("DCX: the file has no page " + std::to_string(index + 1) + " (it holds " +
                  std::to_string(count) + ")");
    // An index out of range still returns the count, so the caller learns how many pages exist.
    return count;
  }
  const std::uint32_t offset = pages[static_cast<std::size_t>(index)];
  if (!stream.Seek(start + offset)) {
    progress.Fail("DCX: page " + std::to_string(index + 1) + " cannot be reached");
    return count;
  }
  ReadPcxStream(stream, bitmap, parameters, false, progress,
                PageEnd(pages, offset, fileSize) - offset);
  parameters.SetImageCount(count);
  return count;
}

void WriteDcxStream(TPxStream& stream, bool append, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress) {
  const std::int64_t start = stream.Position();
  int slot = 0;
  if (append) {
    slot = FreeEntry(stream, start, progress);
    if (slot < 0) return;
  } else if (!WriteEmptyTable(stream)) {
    progress.FailWrite(stream);
    return;
  }
  // A page always goes after everything already in the stream; for a new file that is just after
  // the table.
  const std::int64_t pageAt = stream.Size();
  if (!stream.Seek(pageAt)) {
    progress.FailWrite(stream);
    return;
  }
  WritePcxStream(stream, bitmap, parameters, progress);
  if (progress.IsAborting()) return;
  const std::int64_t end = stream.Position();
  // Entry `slot` follows the mark: slot 2 lies at start + 4 + 2 × 4 = start + 12.
  const std::int64_t slotAt = start + static_cast<std::int64_t>(kMagicSize + slot * kEntrySize);
  // Stores the page's offset relative to `start`, then returns to `end` so the stream is left
  // after the page.
  if (!PutOffset(stream, slotAt, static_cast<std::uint32_t>(pageAt - start)) || !stream.Seek(end))
    progress.FailWrite(stream);
}
