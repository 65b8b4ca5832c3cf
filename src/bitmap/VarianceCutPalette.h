#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Color.h"

// Splits the colour cube of a px24RGB bitmap, at 5 bits per channel, into at
// most `colours` (1 .. 256) boxes, always cutting the box of largest variance.
class VarianceCutPalette {
 public:
  VarianceCutPalette(const TPxBitmap& source, int colours);

  // Writes one entry per box: its mean colour on the 8-step grid.
  void WritePalette(TPxRGB* palette) const;
  int ColourIndex(TPxRGB colour) const;
  int BoxCount() const { return static_cast<int>(boxes_.size()); }

 private:
  static constexpr int kBins = 32;
  using Channels = std::array<int, 3>;  // red, green, blue
  struct Box {
    Channels low{};  // cell ranges [low, high)
    Channels high{};
    std::int64_t count = 0;
    std::array<std::array<std::int64_t, kBins>, 3> marginal{};
    std::array<double, 3> mean{};
    double error = 0;
  };

  static int Cell(const Channels& bins) { return (bins[0] * kBins + bins[1]) * kBins + bins[2]; }
  template <class Visit>
  static void ForEachCell(const Box& box, Visit visit);

  Box MakeBox(const Channels& low, const Channels& high) const;
  void Summarise(Box& box) const;
  bool Cut(const Box& box, int channel, Box& lower, Box& upper) const;
  bool SplitBox(int number);
  int LargestErrorBox() const;
  void BuildLookup();

  std::vector<std::int64_t> histogram_;
  std::int64_t pixelCount_ = 0;
  std::vector<Box> boxes_;
  std::vector<std::uint8_t> lookup_;
};
