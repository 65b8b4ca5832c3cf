/*
 * Serves reads of a source stream from one buffered window of it. Seek only moves the logical
 * position, and the source is re-positioned before each refill or direct read, so other users may
 * move the source in between.
 */
#include "io/BufferedReadStream.h"

#include <algorithm>
#include <cstring>

TPxBufferedReadStream::TPxBufferedReadStream(TPxStream& source, std::size_t bufferSize)
    : source_(source),
      buffer_(std::max<std::size_t>(bufferSize, 1)),
      position_(source.Position()),
      size_(source.Size()) {
  bufferStart_ = position_;
}

bool TPxBufferedReadStream::Fill() {
  // A failed seek or an empty read ends the caller's read short.
  if (!source_.Seek(position_)) return false;
  bufferStart_ = position_;
  bufferLength_ = source_.Read(buffer_.data(), buffer_.size());
  return bufferLength_ > 0;
}

std::size_t TPxBufferedReadStream::Read(void* buffer, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const std::int64_t offset = position_ - bufferStart_;
    if (offset < 0 || offset >= static_cast<std::int64_t>(bufferLength_)) {
      // Large reads go straight to the source.
      if (n - done >= buffer_.size()) {
        if (!source_.Seek(position_)) break;
        const std::size_t got = source_.Read(out + done, n - done);
        position_ += static_cast<std::int64_t>(got);
        done += got;
        break;
      }
      // At the end of the source this stops, returning fewer bytes than asked.
      if (!Fill()) break;
      continue;
    }
    const std::size_t count =
        std::min(n - done, bufferLength_ - static_cast<std::size_t>(offset));
    std::memcpy(out + done, buffer_.data() + offset, count);
    done += count;
    position_ += static_cast<std::int64_t>(count);
  }
  return done;
}

bool TPxBufferedReadStream::Seek(std::int64_t position) {
  // Negative positions are refused; positions past the end are accepted, and reads there return 0.
  if (position < 0) return false;
  position_ = position;
  return true;
}
