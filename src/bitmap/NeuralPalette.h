#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Color.h"

// Sampling factor of the learning pass: from the quality 0 .. 100 (higher
// samples more pixels), or from the pixel count when the quality is negative.
int NeuralSamplingFactor(std::int64_t pixelCount, int quality);

// Self-organising map of `colours` (1 .. 256) neurons (NeuQuant) learnt from
// one in samplingFactor (>= 1) of the pixels of a px24RGB bitmap.
class NeuralPalette {
 public:
  NeuralPalette(const TPxBitmap& source, int colours, int samplingFactor);

  // Writes the neurons, in their original order, into `colours` entries.
  void WritePalette(TPxRGB* palette) const;
  int ColourIndex(TPxRGB colour) const;

 private:
  using Channels = std::array<int, 3>;  // blue, green, red
  struct Neuron {
    Channels bgr;
    int frequency;
    int bias;
    int index;  // position before sorting by green
  };

  void Learn(const TPxBitmap& source, int samplingFactor);
  int Contest(const Channels& pixel);
  void MoveNeighbours(int centre, const Channels& pixel, const std::vector<int>& weights);
  void Unbias();
  void SortByGreen();

  std::vector<Neuron> network_;
  std::array<int, 256> greenIndex_{};
};
