#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codecs/tiff/BitReverse.h"
#include "io/Stream.h"

// A stream whose writes fail after `capacity` bytes.
class FailingStream : public TPxMemoryStream {
 public:
  explicit FailingStream(std::size_t capacity) : capacity_(capacity) {}
  bool Write(const void* data, std::size_t n) override {
    if (Data().size() + n > capacity_) return false;
    return TPxMemoryStream::Write(data, n);
  }

 private:
  std::size_t capacity_;
};

inline std::vector<std::uint8_t> BitReversed(std::vector<std::uint8_t> bytes) {
  for (auto& b : bytes) b = ReverseBits(b);
  return bytes;
}
