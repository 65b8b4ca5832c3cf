#pragma once

#include <cstdint>
#include <vector>

#include "io/Stream.h"

// A memory stream whose size claims `claimed` bytes, more than it holds: a
// reader that trusts the size comes up short, or asks for more memory than
// there is.
class OverstatedStream : public TPxMemoryStream {
 public:
  OverstatedStream(std::vector<std::uint8_t> data, std::int64_t claimed)
      : TPxMemoryStream(std::move(data)), claimed_(claimed) {}
  std::int64_t Size() const override { return claimed_; }

 private:
  std::int64_t claimed_;
};
