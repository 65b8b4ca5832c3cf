/*
 * Converts between 8-bit sRGB pixels and the byte-packed L*a*b* of the header. Channels are
 * linearised, mapped to XYZ, divided by the white point and passed through the Lab curve F.
 * LabToBgr runs the same steps backwards and re-encodes with the sRGB gamma.
 */
#include "bitmap/CieLab.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// sRGB primaries, D65.
constexpr double kRgbToXyz[3][3] = {
    {0.4124564, 0.3575761, 0.1804375},
    {0.2126729, 0.7151522, 0.0721750},
    {0.0193339, 0.1191920, 0.9503041},
};
constexpr double kXyzToRgb[3][3] = {
    {3.2404542, -1.5371385, -0.4985314},
    {-0.9692660, 1.8760108, 0.0415560},
    {0.0556434, -0.2040259, 1.0572252},
};
// The white point is the image of RGB white, so white has a* = b* = 0.
constexpr double kWhite[3] = {0.95047, 1.0, 1.08883};

// F uses a linear segment below kDelta cubed (about 0.00886) instead of the cube root, and
// FInverse switches at kDelta, so the two stay inverse to each other.
constexpr double kDelta = 6.0 / 29.0;

double Linear(std::uint8_t channel) {
  // Built once on the first call; the 256 entries cover every channel byte, so pow runs only 256
  // times.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table[channel];
}

std::uint8_t Encoded(double linear) {
  const double c = std::clamp(linear, 0.0, 1.0);
  // Clamping to 0..1 first makes out-of-gamut results come out as 0 or 255 rather than as a
  // wrapped byte.
  const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

double F(double t) {
  return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3.0 * kDelta * kDelta) + 4.0 / 29.0;
}

double FInverse(double t) {
  return t > kDelta ? t * t * t : 3.0 * kDelta * kDelta * (t - 4.0 / 29.0);
}

std::uint8_t ClampedByte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

void BgrToLab(const std::uint8_t* bgr, std::uint8_t* lab) {
  const double rgb[3] = {Linear(bgr[2]), Linear(bgr[1]), Linear(bgr[0])};
  double f[3];
  for (int i = 0; i < 3; ++i) {
    const double v = kRgbToXyz[i][0] * rgb[0] + kRgbToXyz[i][1] * rgb[1] + kRgbToXyz[i][2] * rgb[2];
    f[i] = F(v / kWhite[i]);
  }
  // L* 0..100 is scaled to the full byte; e.g. white gives f = 1, L* = 100 and the byte 255. a*
  // and b* are offset by 128.
  lab[0] = ClampedByte((116.0 * f[1] - 16.0) * 255.0 / 100.0);
  lab[1] = ClampedByte(500.0 * (f[0] - f[1]) + 128.0);
  lab[2] = ClampedByte(200.0 * (f[1] - f[2]) + 128.0);
}

void LabToBgr(const std::uint8_t* lab, std::uint8_t* bgr) {
  const double fy = (lab[0] * 100.0 / 255.0 + 16.0) / 116.0;
  // The offset of 128 is removed; a* is added to fy for X and b* is subtracted for Z.
  const double f[3] = {fy + (lab[1] - 128) / 500.0, fy, fy - (lab[2] - 128) / 200.0};
  double xyz[3];
  for (int i = 0; i < 3; ++i) xyz[i] = kWhite[i] * FInverse(f[i]);
  for (int i = 0; i < 3; ++i) {
    const double v = kXyzToRgb[i][0] * xyz[0] + kXyzToRgb[i][1] * xyz[1] + kXyzToRgb[i][2] * xyz[2];
    // Index 2 - i writes red into byte 2 and blue into byte 0.
    bgr[2 - i] = Encoded(v);
  }
}
