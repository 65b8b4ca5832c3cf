#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/LargeBlocks.h"

// A seekable byte stream; codecs work at its current position.
class TPxStream {
 public:
  virtual ~TPxStream() = default;

  // Reads up to n bytes; returns how many were read (fewer at the end).
  virtual std::size_t Read(void* buffer, std::size_t n) = 0;
  // Writes n bytes; false on a short write.
  virtual bool Write(const void* data, std::size_t n) = 0;
  // Moves to an absolute position; false when it cannot.
  virtual bool Seek(std::int64_t position) = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Size() const = 0;

  // All n bytes or false (the buffer's content is then undefined).
  bool ReadExact(void* buffer, std::size_t n) { return Read(buffer, n) == n; }
  std::int64_t Remaining() const { return Size() - Position(); }
  // What a reader may take from here: the rest, no more than `sizeLimit`
  // bytes when that is positive.
  std::int64_t Readable(std::int64_t sizeLimit) const;
  // Why the first failed write failed, in the system's words; empty while
  // no write failed.
  virtual std::string WriteError() const = 0;
};

// What ReadRest took from a stream, or why it could not.
struct TPxStreamBlock {
  enum class Failure { None, OutOfMemory, ShortRead };
  TPxLargeBytes bytes;     // null when there are none
  std::size_t length = 0;  // on failure, the bytes asked for
  Failure failure = Failure::None;
};

// Reads what a reader may take from the stream's position (see Readable)
// into one block; the block is not cleared before.
TPxStreamBlock ReadRest(TPxStream& stream, std::int64_t sizeLimit);

// A stream over a growable block of memory.
class TPxMemoryStream : public TPxStream {
 public:
  TPxMemoryStream() = default;
  explicit TPxMemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

  std::size_t Read(void* buffer, std::size_t n) override;
  bool Write(const void* data, std::size_t n) override;
  bool Seek(std::int64_t position) override;
  std::int64_t Position() const override { return static_cast<std::int64_t>(pos_); }
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
  std::string WriteError() const override { return writeFailed_ ? "not enough memory" : ""; }

  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool writeFailed_ = false;
};
