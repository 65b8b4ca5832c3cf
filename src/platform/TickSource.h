#pragma once

#include <cstdint>

// The system millisecond tick counter (wraps after 2^32 ms) and Sleep.
class TTickSource {
 public:
  virtual ~TTickSource() = default;
  virtual std::uint32_t Ticks() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// CLOCK_MONOTONIC in milliseconds.
class TMonotonicTicks : public TTickSource {
 public:
  std::uint32_t Ticks() override;
  void Sleep(std::uint32_t milliseconds) override;
};
