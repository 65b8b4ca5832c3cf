/*
 * Reads and writes the 12-byte header that precedes image data in a stream. The writer reserves
 * zeroed header bytes when it is constructed, and the caller then writes the data. Finish, called
 * after the last data byte, measures the data, writes the real header in place and returns to the
 * end.
 */
#include "io/StreamHeader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/Endian.h"
#include "io/Stream.h"

namespace {

constexpr std::size_t kLengthOffset = 8;

}  // namespace

std::optional<TPxStreamHeader> ReadStreamHeader(TPxStream& stream) {
  std::uint8_t bytes[kStreamHeaderSize];
  if (!stream.ReadExact(bytes, sizeof bytes)) return std::nullopt;
  TPxStreamHeader header;
  // Bytes 4 to 7 are not read.
  std::memcpy(header.tag, bytes, kStreamHeaderTagSize);
  header.length = LoadLE32(bytes + kLengthOffset);
  return header;
}

TPxStreamHeaderWriter::TPxStreamHeaderWriter(TPxStream& stream, std::string_view tag)
    : stream_(stream), tag_(tag), start_(stream.Position()) {
  const std::uint8_t reserved[kStreamHeaderSize] = {};
  ok_ = stream_.Write(reserved, sizeof reserved);
}

bool TPxStreamHeaderWriter::Finish() {
  const std::int64_t end = stream_.Position();
  const std::int64_t length = end - start_ - static_cast<std::int64_t>(kStreamHeaderSize);
  // Fails, and stays failed, when the reserving write failed or the data length does not fit in 32
  // bits. Nothing is written in that case.
  if (!ok_ || length < 0 || length > std::numeric_limits<std::uint32_t>::max()) return ok_ = false;
  std::uint8_t bytes[kStreamHeaderSize] = {};
  // A tag shorter than 4 bytes is padded with zeros; a longer one is cut.
  std::memcpy(bytes, tag_.data(), std::min(tag_.size(), kStreamHeaderTagSize));
  StoreLE32(bytes + kLengthOffset, static_cast<std::uint32_t>(length));
  // Example: a header at 100 with the stream at 1112 after the data gives a length of 1000.
  ok_ = stream_.Seek(start_) && stream_.Write(bytes, sizeof bytes) && stream_.Seek(end);
  return ok_;
}
