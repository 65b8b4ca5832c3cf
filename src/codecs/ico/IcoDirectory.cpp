/*
 * Parses and emits the header and entry table of an icon or cursor file, all little-endian. Read
 * checks the 6-byte header: the reserved word must be 0, the type must be icon or cursor, and the
 * count must be non-zero. It then checks that count × 16 entry bytes fit in `fileSize` before
 * reading and decoding the table into `entries`, and reports a failure as a reason string.
 * WriteHeader and TPxIcoEntry::Write do the reverse into buffers the caller provides, of 6 and 16
 * bytes.
 */
#include "codecs/ico/IcoDirectory.h"

#include "base/ByteCursor.h"
#include "base/Endian.h"
#include "codecs/ico/Ico.h"

// Fields go out in their on-disk order: four single bytes, then planes and bitCount as 16-bit
// words, then bytes and offset as 32-bit words, 16 bytes in all.
void TPxIcoEntry::Write(std::uint8_t* out) const {
  out[0] = width;
  out[1] = height;
  out[2] = colours;
  out[3] = reserved;
  StoreLE16(out + 4, planes);
  StoreLE16(out + 6, bitCount);
  StoreLE32(out + 8, bytes);
  StoreLE32(out + 12, offset);
}

std::string TPxIcoDirectory::Read(TPxStream& stream, std::int64_t fileSize) {
  std::uint8_t header[kHeaderSize];
  // A file shorter than the header fails here before any read is tried.
  if (fileSize < static_cast<std::int64_t>(kHeaderSize) || !stream.ReadExact(header, sizeof header))
    return "the file ends inside the 6-byte header";
  TPxByteCursor in(header, sizeof header);
  const std::uint16_t reserved = in.U16LE();
  type = in.U16LE();
  const std::uint16_t count = in.U16LE();
  if (reserved != 0 || (type != kIcoTypeIcon && type != kIcoTypeCursor))
    return "the header is not an icon or cursor header";
  // An empty directory is rejected, so callers can rely on at least one entry after a success.
  if (count == 0) return "the directory holds no image";
  // Checked against the file before anything of the count's size is made.
  const std::size_t tableSize = std::size_t{count} * TPxIcoEntry::kSize;
  // The size test comes before the table is allocated. The largest count, 65535, asks for 1048560
  // bytes, so a 1 KB file stops here. The sum cannot overflow.
  if (static_cast<std::int64_t>(kHeaderSize + tableSize) > fileSize)
    return "the directory of " + std::to_string(count) + " images runs past the end of the file";
  std::vector<std::uint8_t> table(tableSize);
  if (!stream.ReadExact(table.data(), table.size()))
    return "the directory of " + std::to_string(count) + " images runs past the end of the file";
  TPxByteCursor cursor(table.data(), table.size());
  entries.resize(count);
  for (TPxIcoEntry& e : entries) {
    e.width = cursor.U8();
    e.height = cursor.U8();
    e.colours = cursor.U8();
    e.reserved = cursor.U8();
    e.planes = cursor.U16LE();
    e.bitCount = cursor.U16LE();
    e.bytes = cursor.U32LE();
    e.offset = cursor.U32LE();
  }
  return {};
}

// `out` needs 6 bytes. The reserved word is always written as 0, and the count word comes from the
// entries held.
void TPxIcoDirectory::WriteHeader(std::uint8_t* out) const {
  StoreLE16(out, 0);
  StoreLE16(out + 2, type);
  StoreLE16(out + 4, static_cast<std::uint16_t>(entries.size()));
}
