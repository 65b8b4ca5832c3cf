#include "bitmap/VarianceCutPalette.h"

#include <cmath>

#include "bitmap/RgbPixels.h"

namespace {

// Cost of an axis that cannot be cut; larger than any real cost.
constexpr double kNoCut = 17523.6;

int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

template <class Visit>
void VarianceCutPalette::ForEachCell(const Box& box, Visit visit) {
  Channels bins;
  for (bins[0] = box.low[0]; bins[0] < box.high[0]; ++bins[0]) {
    for (bins[1] = box.low[1]; bins[1] < box.high[1]; ++bins[1]) {
      for (bins[2] = box.low[2]; bins[2] < box.high[2]; ++bins[2]) visit(bins);
    }
  }
}

VarianceCutPalette::VarianceCutPalette(const TPxBitmap& source, int colours)
    : histogram_(kBins * kBins * kBins), lookup_(kBins * kBins * kBins) {
  VisitRgbPixels(source, [this](TPxRGB c) {
    ++histogram_[Cell({c.r >> 3, c.g >> 3, c.b >> 3})];
    ++pixelCount_;
    return true;
  });
  boxes_.push_back(MakeBox({0, 0, 0}, {kBins, kBins, kBins}));
  while (BoxCount() < colours) {
    const int number = LargestErrorBox();
    if (number < 0) break;
    if (!SplitBox(number)) boxes_[number].error = 0;
  }
  BuildLookup();
}

// The box of these cell ranges with its marginal histograms, count, means and
// error; the ranges are kept as given.
VarianceCutPalette::Box VarianceCutPalette::MakeBox(const Channels& low,
                                                    const Channels& high) const {
  Box box;
  box.low = low;
  box.high = high;
  ForEachCell(box, [&](const Channels& bins) {
    const std::int64_t n = histogram_[Cell(bins)];
    for (int c = 0; c < 3; ++c) box.marginal[c][bins[c]] += n;
    box.count += n;
  });
  Summarise(box);
  return box;
}

// Means and error from the marginal histograms.
void VarianceCutPalette::Summarise(Box& box) const {
  double error = 0;
  for (int c = 0; c < 3; ++c) {
    std::int64_t moment = 0;
    std::int64_t square = 0;
    for (int j = 0; j < kBins; ++j) {
      moment += j * box.marginal[c][j];
      square += std::int64_t{j} * j * box.marginal[c][j];
    }
    const double mean = box.count > 0 ? static_cast<double>(moment) / box.count : 0;
    box.mean[c] = mean;
    error += static_cast<double>(square) - mean * mean * box.count;
  }
  box.error = pixelCount_ > 0 ? error / pixelCount_ : 0;
}

// Cuts the box along one channel where the weighted distance of the lower
// part's moment from the mean is largest. False when it cannot be cut.
bool VarianceCutPalette::Cut(const Box& box, int channel, Box& lower, Box& upper) const {
  const int lo = box.low[channel];
  const int hi = box.high[channel];
  if (hi == lo + 1) return false;
  const auto& h = box.marginal[channel];
  const double mean = box.mean[channel];
  const std::int64_t total = box.count;
  const int start = RoundHalfEven((lo + mean) / 2);
  const int end = RoundHalfEven((hi + mean) / 2);
  std::int64_t count = 0;
  for (int j = lo; j < start; ++j) count += h[j];
  double moment = 0;
  double bestScore = -1;
  int bestCut = start;
  std::int64_t bestCount = total;
  for (int e = start; e <= end && e < hi; ++e) {
    count += h[e];
    if (count == total) break;
    moment += static_cast<double>(h[e] * e) / total;
    const double score =
        static_cast<double>(count) / static_cast<double>(total - count) * ((mean - moment) * (mean - moment));
    if (score > bestScore) {
      bestScore = score;
      bestCut = e;
      bestCount = count;
    }
  }
  if (bestCount == 0 || bestCount == total) return false;
  Channels lowerHigh = box.high;
  Channels upperLow = box.low;
  lowerHigh[channel] = upperLow[channel] = bestCut + 1;
  lower = MakeBox(box.low, lowerHigh);
  upper = MakeBox(upperLow, box.high);
  for (Box* half : {&lower, &upper}) {
    for (int c = 0; c < 3; ++c) {
      while (half->marginal[c][half->low[c]] == 0) ++half->low[c];
      while (half->marginal[c][half->high[c] - 1] == 0) --half->high[c];
    }
  }
  return true;
}

// Replaces the box by the lower half of its cheapest cut and appends the
// upper half. False when no channel can be cut.
bool VarianceCutPalette::SplitBox(int number) {
  double bestCost = kNoCut;
  Box bestLower;
  Box bestUpper;
  for (int channel = 0; channel < 3; ++channel) {
    Box lower;
    Box upper;
    if (!Cut(boxes_[number], channel, lower, upper)) continue;
    const double cost = lower.error + upper.error;
    if (cost < bestCost) {
      bestCost = cost;
      bestLower = lower;
      bestUpper = upper;
    }
  }
  if (bestCost == kNoCut) return false;
  boxes_[number] = bestLower;
  boxes_.push_back(bestUpper);
  return true;
}

// The lowest-numbered box of largest positive error, or -1.
int VarianceCutPalette::LargestErrorBox() const {
  int largest = -1;
  double error = 0;
  for (int i = 0; i < BoxCount(); ++i) {
    if (boxes_[i].error > error) {
      error = boxes_[i].error;
      largest = i;
    }
  }
  return largest;
}

void VarianceCutPalette::BuildLookup() {
  for (int i = 0; i < BoxCount(); ++i) {
    ForEachCell(boxes_[i], [&](const Channels& bins) { lookup_[Cell(bins)] = static_cast<std::uint8_t>(i); });
  }
}

void VarianceCutPalette::WritePalette(TPxRGB* palette) const {
  for (int i = 0; i < BoxCount(); ++i) {
    const auto level = [&](int c) { return static_cast<std::uint8_t>(RoundHalfEven(boxes_[i].mean[c]) * 8); };
    palette[i] = TPxRGB{level(2), level(1), level(0)};
  }
}

int VarianceCutPalette::ColourIndex(TPxRGB colour) const {
  return lookup_[Cell({colour.r >> 3, colour.g >> 3, colour.b >> 3})];
}
