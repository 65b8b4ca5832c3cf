/*
 * Draws keywords from a character pool using the kernel's getrandom. SecureRandomBelow turns
 * random 32-bit words into an unbiased integer below n by rejection. DrawKey uses any such source
 * to pick characters without replacement.
 */
#include "key/KeyGenerator.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

std::uint32_t SecureRandomWord() {
  std::uint32_t word = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&word);
  std::size_t done = 0;
  while (done < sizeof word) {
    // getrandom may return fewer bytes than asked, so the loop continues where it stopped. An
    // interrupt is retried and any other error throws.
    const ssize_t n = getrandom(bytes + done, sizeof word - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("no secure random numbers: ") + std::strerror(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return word;
}

}  // namespace

std::uint32_t SecureRandomBelow(std::uint32_t n) {
  if (n <= 1) return 0;
  // Rejects the top partial range so that every value is equally likely.
  const std::uint32_t limit = UINT32_MAX - UINT32_MAX % n;
  // Example: n = 10 gives a limit of 4294967290. Words 0 to 4294967289 are kept, which is a
  // multiple of 10 in number, so each remainder is equally likely.
  std::uint32_t word = SecureRandomWord();
  while (word >= limit) word = SecureRandomWord();
  return word % n;
}

std::string DrawKey(std::string_view pool, int count, const TRandomBelow& random) {
  std::string rest(pool);
  std::string key;
  // A negative count draws nothing.
  const int draws = std::clamp(count, 0, static_cast<int>(rest.size()));
  for (int k = 0; k < draws; ++k) {
    const auto length = static_cast<std::uint32_t>(rest.size());
    // r = 0 takes the last character left and r = L - 1 the first. Example: with the pool "abc", r
    // = 0 takes 'c'.
    const std::size_t position = length - random(length) - 1;
    key += rest[position];
    // The character is removed so that it cannot be drawn again.
    rest.erase(position, 1);
  }
  return key;
}

std::string GenerateKey(std::string_view pool, int count) { return DrawKey(pool, count, SecureRandomBelow); }
