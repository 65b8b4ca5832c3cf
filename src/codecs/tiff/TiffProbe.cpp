#include "codecs/tiff/TiffProbe.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "io/ByteCursor.h"
#include "io/Endian.h"
#include "io/Stream.h"
#include "io/StreamPosition.h"

namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kEntryBytes = 12;
constexpr std::uint8_t kBigEndianRejectByte = 0xBA;  // byte 8 of "MM" files that are not TIFF

constexpr std::uint16_t kTagImageWidth = 256;
constexpr std::uint16_t kTagImageLength = 257;
constexpr std::uint16_t kTagPhotometric = 262;
constexpr std::uint16_t kTagSubIfds = 330;
constexpr std::uint16_t kTagTiffEpStandardId = 37398;
constexpr std::uint16_t kTagDngVersion = 50706;

// Tags that every HD Photo file has in its first IFD.
constexpr std::uint16_t kHdPhotoTags[] = {48256, 48257, 48129, 48320, 48321};

constexpr std::uint16_t kTypeByte = 1;
constexpr std::uint16_t kTypeShort = 3;

constexpr std::uint32_t kPhotometricCfa = 32803;
constexpr std::uint32_t kPhotometricLinearRaw = 34892;
constexpr std::uint32_t kDngVersionCount = 4;
constexpr std::uint32_t kRawThumbnailLimit = 200;

// An IFD entry with tag and type swapped as 16-bit values and count and
// value field as 32-bit values for big-endian files.
struct IfdEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint32_t value = 0;

  // BYTE: the first byte; SHORT: the first 16 bits; else the whole field.
  std::uint32_t SingleValue(bool bigEndian) const {
    if (type == kTypeByte) return bigEndian ? value >> 24 : value & 0xFF;
    if (type == kTypeShort) return bigEndian ? value >> 16 : value & 0xFFFF;
    return value;
  }
};

struct FirstIfd {
  bool bigEndian = false;
  std::uint32_t offset = 0;
  std::uint8_t byte8 = 0;
  std::vector<IfdEntry> entries;

  const IfdEntry* Find(std::uint16_t tag) const {
    for (const IfdEntry& entry : entries) {
      if (entry.tag == tag) return &entry;
    }
    return nullptr;
  }
  std::uint32_t Value(std::uint16_t tag) const {
    const IfdEntry* entry = Find(tag);
    return entry == nullptr ? 0 : entry->SingleValue(bigEndian);
  }
};

bool ReadEntries(TPxStream& stream, std::int64_t base, FirstIfd& ifd) {
  const std::int64_t at = base + ifd.offset;
  std::uint8_t countBytes[2];
  if (!stream.Seek(at) || !stream.ReadExact(countBytes, sizeof countBytes)) return false;
  const std::uint16_t count = ifd.bigEndian ? LoadBE16(countBytes) : LoadLE16(countBytes);
  const std::size_t bytes = count * kEntryBytes;
  if (static_cast<std::int64_t>(bytes) > stream.Size() - stream.Position()) return false;
  std::vector<std::uint8_t> raw(bytes);
  if (!stream.ReadExact(raw.data(), raw.size())) return false;
  TPxByteCursor cursor(raw.data(), raw.size());
  ifd.entries.resize(count);
  for (IfdEntry& entry : ifd.entries) {
    entry.tag = ifd.bigEndian ? cursor.U16BE() : cursor.U16LE();
    entry.type = ifd.bigEndian ? cursor.U16BE() : cursor.U16LE();
    entry.count = ifd.bigEndian ? cursor.U32BE() : cursor.U32LE();
    entry.value = ifd.bigEndian ? cursor.U32BE() : cursor.U32LE();
  }
  return cursor.Ok();
}

// The byte order, first IFD offset and the entries of the first IFD;
// nothing when the header is not "II" or "MM" or the IFD cannot be read.
std::optional<FirstIfd> ReadFirstIfd(TPxStream& stream) {
  const std::int64_t base = stream.Position();
  std::uint8_t header[kHeaderBytes + 1] = {};
  const std::size_t got = stream.Read(header, sizeof header);
  if (got < kHeaderBytes) return std::nullopt;
  FirstIfd ifd;
  if (header[0] == 'I' && header[1] == 'I') {
    ifd.offset = LoadLE32(header + 4);
  } else if (header[0] == 'M' && header[1] == 'M') {
    ifd.bigEndian = true;
    ifd.offset = LoadBE32(header + 4);
  } else {
    return std::nullopt;
  }
  ifd.byte8 = header[kHeaderBytes];
  if (!ReadEntries(stream, base, ifd)) return std::nullopt;
  return ifd;
}

}  // namespace

bool IsTiffStream(TPxStream& stream) {
  TPxStreamPositionGuard guard(stream);
  const std::int64_t size = stream.Size();
  if (size <= static_cast<std::int64_t>(kHeaderBytes)) return false;
  const std::optional<FirstIfd> ifd = ReadFirstIfd(stream);
  if (!ifd || ifd->offset >= size) return false;
  if (ifd->bigEndian && ifd->byte8 == kBigEndianRejectByte) return false;
  return ifd->Find(kTagImageWidth) != nullptr && ifd->Find(kTagImageLength) != nullptr;
}

bool IsCameraRawTiff(TPxStream& stream) {
  TPxStreamPositionGuard guard(stream);
  const std::optional<FirstIfd> ifd = ReadFirstIfd(stream);
  if (!ifd) return false;
  const IfdEntry* dng = ifd->Find(kTagDngVersion);
  if (dng != nullptr && dng->type == kTypeByte && dng->count == kDngVersionCount) return true;
  const IfdEntry* photometric = ifd->Find(kTagPhotometric);
  if (photometric != nullptr && photometric->type == kTypeShort && photometric->count == 1) {
    const std::uint32_t kind = photometric->SingleValue(ifd->bigEndian);
    if (kind == kPhotometricCfa || kind == kPhotometricLinearRaw) return true;
  }
  return ifd->Find(kTagSubIfds) != nullptr && ifd->Find(kTagTiffEpStandardId) != nullptr &&
         ifd->Value(kTagImageWidth) < kRawThumbnailLimit &&
         ifd->Value(kTagImageLength) < kRawThumbnailLimit;
}

bool IsHdPhotoStream(TPxStream& stream) {
  TPxStreamPositionGuard guard(stream);
  if (stream.Size() <= static_cast<std::int64_t>(kHeaderBytes)) return false;
  const std::optional<FirstIfd> ifd = ReadFirstIfd(stream);
  if (!ifd || ifd->bigEndian) return false;
  for (std::uint16_t tag : kHdPhotoTags) {
    if (ifd->Find(tag) == nullptr) return false;
  }
  return true;
}
