#pragma once

#include <cstddef>

#include "io/Stream.h"

// A memory stream that cannot grow past `capacity` bytes, as on a full
// disk: a write that would end beyond it fails and writes nothing.
class ShortStream : public TPxMemoryStream {
 public:
  explicit ShortStream(std::size_t capacity) : capacity_(capacity) {}
  bool Write(const void* data, std::size_t n) override {
    if (static_cast<std::size_t>(Position()) + n > capacity_) return false;
    return TPxMemoryStream::Write(data, n);
  }

 private:
  std::size_t capacity_;
};
