/*
 * Reads CLOCK_MONOTONIC as milliseconds cut to 32 bits, and sleeps by nanosleep.
 */
#include "platform/TickSource.h"

#include <time.h>

std::uint32_t TMonotonicTicks::Ticks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<std::uint32_t>(ms);
}

void TMonotonicTicks::Sleep(std::uint32_t milliseconds) {
  timespec pause{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
  // When a signal interrupts it, nanosleep stores the time left in pause, so the loop sleeps only
  // the rest.
  while (nanosleep(&pause, &pause) != 0) {
  }
}
