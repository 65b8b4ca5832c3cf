#pragma once

#include <cmath>
#include <cstdint>

// Resolutions stored per metre (BMP, PNG) and the record's dots per inch.

constexpr double kCentimetresPerInch = 2.54;

// Rounded to the nearest whole dot per inch; 0 when the file gives none.
inline int DpiFromPixelsPerMetre(double pixelsPerMetre) {
  return static_cast<int>(std::nearbyint(pixelsPerMetre / 100.0 * kCentimetresPerInch));
}

inline std::int64_t PixelsPerMetreFromDpi(int dpi) {
  return static_cast<std::int64_t>(std::nearbyint(dpi / kCentimetresPerInch * 100));
}
