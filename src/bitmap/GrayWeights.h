#pragma once

#include <cstdint>

// Weights of every colour-to-gray step, in hundredths; process-wide.
struct TPxGrayWeights {
  int red = 21;
  int green = 71;
  int blue = 8;
};

const TPxGrayWeights& GrayWeights();
void SetGrayWeights(const TPxGrayWeights& weights);

// (red * wr + green * wg + blue * wb) div 100 with the current weights.
inline std::uint8_t GrayOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const TPxGrayWeights& w = GrayWeights();
  return static_cast<std::uint8_t>((red * w.red + green * w.green + blue * w.blue) / 100);
}
