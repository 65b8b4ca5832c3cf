#pragma once

#include <cstdint>

#include "io/Stream.h"

// Puts a stream back where it was when this object goes out of scope.
class TPxStreamPositionGuard {
 public:
  explicit TPxStreamPositionGuard(TPxStream& stream)
      : stream_(stream), position_(stream.Position()) {}
  ~TPxStreamPositionGuard() { stream_.Seek(position_); }
  TPxStreamPositionGuard(const TPxStreamPositionGuard&) = delete;
  TPxStreamPositionGuard& operator=(const TPxStreamPositionGuard&) = delete;

  std::int64_t Start() const { return position_; }

 private:
  TPxStream& stream_;
  std::int64_t position_;
};
