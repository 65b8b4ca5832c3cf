#pragma once

#include <cstdint>

class TTickSource;

// Whole seconds the splash stays up, counted from the start's second.
inline constexpr std::uint32_t kSplashSeconds = 4;

// Busy-waits until the first tick of the fourth whole second after the
// starting one (more than 3 and at most 4 seconds), then sleeps 1 ms.
// Elapsed time is measured with wrap-around subtraction, so the wait has
// the same length when the counter wraps to 0. Returns the last tick read.
std::uint32_t SplashDelay(TTickSource& ticks);
