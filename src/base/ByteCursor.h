#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/Endian.h"

// A bounds-checked reader over bytes in memory. A read past the end fails,
// leaves its output zero, and makes the cursor fail for good, so a parser
// can read a whole structure and check Ok() once.
class TPxByteCursor {
 public:
  TPxByteCursor() = default;
  explicit TPxByteCursor(std::span<const std::uint8_t> data) : data_(data) {}
  TPxByteCursor(const std::uint8_t* data, std::size_t size) : data_(data, size) {}

  bool Ok() const { return ok_; }
  std::size_t Position() const { return pos_; }
  std::size_t Size() const { return data_.size(); }
  std::size_t Remaining() const { return data_.size() - pos_; }

  bool Seek(std::size_t position) {
    if (position > data_.size()) return Fail();
    pos_ = position;
    return ok_;
  }
  bool Skip(std::size_t n) { return n <= Remaining() ? Seek(pos_ + n) : Fail(); }

  std::uint8_t U8() { return Take(1) ? data_[pos_ - 1] : 0; }
  std::uint16_t U16LE() { return Take(2) ? LoadLE16(&data_[pos_ - 2]) : 0; }
  std::uint32_t U32LE() { return Take(4) ? LoadLE32(&data_[pos_ - 4]) : 0; }
  std::uint16_t U16BE() { return Take(2) ? LoadBE16(&data_[pos_ - 2]) : 0; }
  std::uint32_t U32BE() { return Take(4) ? LoadBE32(&data_[pos_ - 4]) : 0; }
  std::int32_t I32LE() { return static_cast<std::int32_t>(U32LE()); }

  // The next n bytes, or an empty span (and failure) when fewer remain.
  std::span<const std::uint8_t> Bytes(std::size_t n) {
    if (!Take(n)) return {};
    return data_.subspan(pos_ - n, n);
  }
  bool Copy(void* out, std::size_t n) {
    const auto bytes = Bytes(n);
    if (bytes.size() != n) {
      std::memset(out, 0, n);
      return false;
    }
    if (n > 0) std::memcpy(out, bytes.data(), n);
    return true;
  }

 private:
  bool Take(std::size_t n) {
    if (!ok_ || n > Remaining()) return Fail();
    pos_ += n;
    return true;
  }
  bool Fail() {
    ok_ = false;
    return false;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};
