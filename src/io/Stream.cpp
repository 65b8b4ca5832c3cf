/*
 * Implements the shared stream helpers and a memory-backed stream. ReadRest sizes one large block
 * by Readable and fills it with a single exact read. The memory stream keeps its bytes in a vector
 * that grows on write, and its position may lie past the end.
 */
#include "io/Stream.h"

#include <algorithm>
#include <cstring>
#include <new>

std::int64_t TPxStream::Readable(std::int64_t sizeLimit) const {
  // A position past the end gives 0 rather than a negative count, and a limit of 0 or less means
  // no limit.
  const std::int64_t rest = std::max<std::int64_t>(Remaining(), 0);
  return sizeLimit > 0 ? std::min(rest, sizeLimit) : rest;
}

TPxStreamBlock ReadRest(TPxStream& stream, std::int64_t sizeLimit) {
  TPxStreamBlock block;
  // Example: with 100 bytes left and a limit of 40, the block holds 40 bytes.
  block.length = static_cast<std::size_t>(stream.Readable(sizeLimit));
  if (block.length == 0) return block;
  block.bytes.reset(static_cast<std::uint8_t*>(AllocateLargeBlock(block.length)));
  if (block.bytes == nullptr) {
    block.failure = TPxStreamBlock::Failure::OutOfMemory;
  } else if (!stream.ReadExact(block.bytes.get(), block.length)) {
    // On a short read the partial bytes are dropped, while length keeps the requested count.
    block.bytes.reset();
    block.failure = TPxStreamBlock::Failure::ShortRead;
  }
  return block;
}

std::size_t TPxMemoryStream::Read(void* buffer, std::size_t n) {
  // Reads nothing when the position is at or past the end.
  const std::size_t count = std::min(n, data_.size() - std::min(pos_, data_.size()));
  if (count > 0) std::memcpy(buffer, data_.data() + pos_, count);
  pos_ += count;
  return count;
}

bool TPxMemoryStream::Write(const void* data, std::size_t n) {
  if (n == 0) return true;
  try {
    // Growing the vector with resize fills any gap left by a seek past the end with zeros.
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
  } catch (const std::bad_alloc&) {
    // Only an allocation failure is recorded here, and that flag is what WriteError reports.
    writeFailed_ = true;
    return false;
  }
  std::memcpy(data_.data() + pos_, data, n);
  pos_ += n;
  return true;
}

// Seeking past the end is allowed; a later write fills the gap with zeros.
bool TPxMemoryStream::Seek(std::int64_t position) {
  // Any non-negative position is accepted, including one beyond the data.
  if (position < 0) return false;
  pos_ = static_cast<std::size_t>(position);
  return true;
}
