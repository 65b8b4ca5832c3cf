#include "key/KeyGenerator.h"

#include <time.h>

#include <algorithm>

namespace {

constexpr std::uint32_t kRandMultiplier = 0x08088405;

// The low 32 bits of the monotonic clock in nanoseconds.
std::uint32_t PerformanceCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                           static_cast<std::uint64_t>(now.tv_nsec);
  return static_cast<std::uint32_t>(nanoseconds);
}

}  // namespace

std::uint32_t& RandSeed() {
  static std::uint32_t seed = 0;
  return seed;
}

std::uint32_t RandomBelow(std::uint32_t n) {
  std::uint32_t& seed = RandSeed();
  seed = seed * kRandMultiplier + 1;
  return static_cast<std::uint32_t>((std::uint64_t{n} * seed) >> 32);
}

std::string DrawKey(std::string_view pool, int count) {
  std::string rest(pool);
  std::string key;
  const int draws = std::clamp(count, 0, static_cast<int>(rest.size()));
  for (int k = 0; k < draws; ++k) {
    const auto length = static_cast<std::uint32_t>(rest.size());
    const std::size_t position = length - RandomBelow(length) - 1;
    key += rest[position];
    rest.erase(position, 1);
  }
  return key;
}

std::string GenerateKey(std::string_view pool, int count) {
  RandSeed() = PerformanceCounter();
  return DrawKey(pool, count);
}
