/*
 * Holds the splash by polling a millisecond tick counter until the deadline set in the header has
 * passed, then sleeping briefly.
 */
#include "app/SplashDelay.h"

#include "platform/TickSource.h"

namespace {
constexpr std::uint32_t kMillisecondsPerSecond = 1000;
}

std::uint32_t SplashDelay(TTickSource& ticks) {
  const std::uint32_t start = ticks.Ticks();
  // tick div 1000 >= start div 1000 + 4, written without the absolute count.
  const std::uint32_t wait = kSplashSeconds * kMillisecondsPerSecond - start % kMillisecondsPerSecond;
  std::uint32_t now = start;
  do {
    now = ticks.Ticks();
  } while (static_cast<std::uint32_t>(now - start) < wait);
  ticks.Sleep(1);
  return now;
}
