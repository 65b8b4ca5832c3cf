#pragma once

#include <cstdint>
#include <vector>

// An ICC profile kept as its bytes. Applied: the pixels were already
// transformed by it.
struct TPxIccProfile {
  std::vector<std::uint8_t> Data;
  bool Applied = false;

  bool IsLoaded() const { return !Data.empty(); }
  void Clear() { *this = TPxIccProfile{}; }
  friend bool operator==(const TPxIccProfile&, const TPxIccProfile&) = default;
};
