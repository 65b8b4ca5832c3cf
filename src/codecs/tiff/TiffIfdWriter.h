#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codecs/tiff/TiffTags.h"

class TPxStream;
struct TPxIOProgress;

// Where a page is linked into an IFD chain: the offset of the 4-byte link
// to overwrite and the value it held.
struct TPxTiffInsertion {
  std::uint32_t linkOffset = 0;
  std::uint32_t next = 0;
  int pages = 0;  // pages of the chain as found
};

// Walks the chain of the little-endian TIFF at `base` to the link before
// page `index` (the last link when the chain is shorter or index < 0).
// False for a file that is not "II", whose chain is damaged, or whose link
// there shares bytes with the header or another IFD.
bool FindTiffInsertion(TPxStream& stream, std::int64_t base, int index,
                       TPxTiffInsertion& insertion);

// Collects the entries of one IFD. Values of more than 4 bytes are written
// at once, at the next even offset, where the stream stands; the IFD itself
// is written by WriteIfd. Offsets are relative to `base`. A short write
// sets Aborting, after which nothing more is written.
class TPxTiffIfdWriter {
 public:
  TPxTiffIfdWriter(TPxStream& stream, std::int64_t base, TPxIOProgress& progress)
      : stream_(stream), base_(base), progress_(progress) {}

  bool Put(const void* data, std::size_t n);
  bool AlignEven();
  std::uint32_t Offset() const;
  TPxStream& Stream() { return stream_; }
  // Another IFD of the same file (EXIF and GPS IFDs).
  TPxTiffIfdWriter NewIfd() const { return TPxTiffIfdWriter(stream_, base_, progress_); }

  void AddShort(std::uint16_t tag, std::uint16_t value);
  void AddShorts(std::uint16_t tag, std::span<const std::uint16_t> values);
  void AddLong(std::uint16_t tag, std::uint32_t value);
  void AddLongs(std::uint16_t tag, std::span<const std::uint32_t> values);
  // No entry for an empty text unless `keepEmpty` (then count 0).
  void AddAscii(std::uint16_t tag, const std::string& text, bool keepEmpty = false);
  void AddRational(std::uint16_t tag, double value);
  void AddRationals(std::uint16_t tag, std::span<const double> values);
  // Windows XP text: UTF-16 characters and a 16-bit zero as BYTEs.
  void AddUtf16(std::uint16_t tag, const std::u16string& text);
  // `count` values of `type` in `data` (little-endian); inline up to 4 bytes.
  void AddData(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
               std::span<const std::uint8_t> data);

  // Writes the count, the entries sorted by tag and the link at the next
  // even offset, and returns that offset (0 after a failure).
  std::uint32_t WriteIfd(std::uint32_t next);
  // Writes the header at `base` pointing at `ifd`.
  bool WriteHeader(std::uint32_t ifd);
  // Overwrites the link at `linkOffset` with `ifd`.
  bool WriteLink(std::uint32_t linkOffset, std::uint32_t ifd);

 private:
  TPxStream& stream_;
  std::int64_t base_;
  TPxIOProgress& progress_;
  std::vector<TPxTiffIfdEntry> entries_;
};
