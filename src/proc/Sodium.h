#pragma once

#include <sodium.h>

#include <stdexcept>

// libsodium is initialised once before its first use.
inline void EnsureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("the cryptography library cannot start");
}
